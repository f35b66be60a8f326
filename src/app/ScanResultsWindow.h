#pragma once

#include <QDialog>
#include <vector>

#include "app/ScanDecisions.h"
#include "scan/DetectionAction.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vk::scan {
class ScanEngine;
}

namespace vk::app {

// The detections a scan left to be decided at its end: select some, then
// quarantine, delete, rename or keep them through the engine's own actions.
class ScanResultsWindow : public QDialog {
    Q_OBJECT
public:
    ScanResultsWindow(QWidget* owner, scan::ScanEngine& engine, std::vector<ReportedDetection> detections);

    enum class Choice { Quarantine, Delete, Rename, Keep };
    // Acts on every selected detection not settled yet.
    void act(Choice choice);
    void selectAll(bool selected);

    QTreeWidget* list() const { return twDetections_; }

    // The "Result" column's text for an outcome.
    static QString resultText(Choice choice, const scan::DetectionOutcome& outcome);

private:
    void showSummary();

    scan::ScanEngine& engine_;
    std::vector<ReportedDetection> detections_;
    QTreeWidget* twDetections_;
    QLabel* lblSummary_;
};

}  // namespace vk::app
