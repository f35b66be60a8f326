#include "app/ScanDecisions.h"

#include <sys/stat.h>

#include <utility>

namespace vk::app {

scan::DetectionAction ScanDecisions::decide(const std::string& path, const std::string& virusName,
                                            bool decideAtEndSetting, const std::function<Answer()>& ask) {
    Answer answer;
    if (decideAtEndSetting) answer.decideAtEnd = true;
    else if (standing_) answer = *standing_;
    else {
        answer = ask();
        if (answer.forAllRemaining) standing_ = answer;
    }
    if (!answer.decideAtEnd) return answer.action;
    struct stat st {};
    reported_.push_back({path, virusName, ::lstat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1});
    return scan::DetectionAction::Ignore;
}

std::vector<ReportedDetection> ScanDecisions::endScan() {
    standing_.reset();
    return std::exchange(reported_, {});
}

}  // namespace vk::app
