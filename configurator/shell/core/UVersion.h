#pragma once
// Reading the answer of the maker's version service and the web addresses of
// the maker's site. No network here: the request lives in UCheck_Version.
#include "build_config.h"

#include <string>
#include <string_view>

// The product code the check asks about and the installed version it compares
// with: the same code and version the windows show, so that one pair serves
// the automatic and the manual check.
inline constexpr const char* SW_Code_Check = "SW93817";
inline constexpr const char* Installed_Version = KOLVEX_VERSION;
inline constexpr const char* Document_Code = "MN93817";

// Text of the answer that means "no version known".
inline constexpr const char* No_Version_Answer = "VER. 0.000";

// Four-digit value of a version text ("Ver. 2.004" or "2.004" gives 2004),
// or -1 when the text is not of that form.
int Conv_Version(std::string_view ver_str);

// True exactly when `answer` (a raw server answer) names a version newer than
// `installed`.
bool Is_Newer_Version(std::string_view answer, std::string_view installed = Installed_Version);

// `base` is scheme and host without a trailing slash ("http://www.example.com").
std::string Version_Url(std::string_view base);
std::string Download_Url(std::string_view base);
std::string Home_Url(std::string_view base);

// "http://" + the build's web host.
std::string Default_Web_Base();
// The build's web host alone, as the main window shows it.
std::string Web_Host();
