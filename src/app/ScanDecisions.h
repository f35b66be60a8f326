#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scan/DetectionAction.h"

namespace vk::app {

// A detection left for the results window at the end of a scan.
struct ReportedDetection {
    std::string path;
    std::string virusName;
    std::int64_t size = -1;  // -1 when it could not be read
};

// How the detections of one scan are answered: by asking the user, by a choice
// made "for all remaining detections", or left to be decided at the end.
class ScanDecisions {
public:
    struct Answer {
        scan::DetectionAction action = scan::DetectionAction::Ignore;
        bool decideAtEnd = false;
        bool forAllRemaining = false;
    };

    // The action for one detection (Ignore for one left for the end); ask runs
    // only when neither the setting nor a standing choice answers.
    scan::DetectionAction decide(const std::string& path, const std::string& virusName, bool decideAtEndSetting,
                                 const std::function<Answer()>& ask);
    // The detections left for the end; the standing choice ends with its scan.
    std::vector<ReportedDetection> endScan();

private:
    std::optional<Answer> standing_;
    std::vector<ReportedDetection> reported_;
};

}  // namespace vk::app
