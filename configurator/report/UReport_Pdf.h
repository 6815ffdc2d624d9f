#pragma once
// The report printed as an A4 PDF: the report's HTML laid out by Qt's
// rich-text engine, a header on every page, "page n of m" at its foot; a
// table row that does not fit goes whole onto the next page.
#include <string>

#include "Status.h"
#include "UReport.h"

// The PDF's bytes. Needs a QGuiApplication (fonts); the offscreen platform
// serves.
std::string Report_Pdf(const TReport& r);

// Writes the PDF to `path` atomically.
kolvex::Status Write_Report_Pdf(const TReport& r, const std::string& path);
