#pragma once
// A sink that keeps every status change, for tests of the update sequence.
#include "UpdateSequence.h"

#include <string>
#include <vector>

class TRecording_Sink : public bootlink::TUpdate_Sink {
  public:
    struct Lines {
        int init, firmware, project;
        bool operator==(const Lines&) const = default;
    };
    std::vector<Lines> shown;
    std::vector<std::string> errors;
    std::vector<std::string> messages;
    void Show_Message(const std::string& t) override { messages.push_back(t); }
    void Show_Status(int i, int f, int p) override { shown.push_back({i, f, p}); }
    void Show_Progress(int) override {}
    void Show_Error(const std::string& t) override { errors.push_back(t); }
    void Process_Messages() override {}

    // After a line showed a failure it never shows "OK" again.
    bool Never_Ok_After_Failure() const {
        bool failed_f = false, failed_p = false;
        for (const auto& l : shown) {
            if (failed_f && l.firmware == bootlink::status::Ok)
                return false;
            if (failed_p && l.project == bootlink::status::Ok)
                return false;
            failed_f = failed_f || l.firmware >= bootlink::status::Error;
            failed_p = failed_p || l.project >= bootlink::status::Error;
        }
        return true;
    }
};
