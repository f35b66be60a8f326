#pragma once

#include <QGroupBox>
#include <cstdint>

class QLabel;

namespace vk::scan {
class ScanEngine;
}

namespace vk::app {

// "Virus Database Info:": version, release date and signature count of the
// loaded database, on the main page and the scan page alike.
class DatabaseInfoBox : public QGroupBox {
    Q_OBJECT
public:
    explicit DatabaseInfoBox(QWidget* parent);

    // The labels, after the engine loaded its database; ClamAV's lines only
    // while its engine is loaded, marked outdated when older than 7 days at now
    // (seconds since the epoch; 0: the clock's).
    void showDatabase(const scan::ScanEngine& engine, std::int64_t now = 0);

private:
    QLabel* lblDBVersion_;
    QLabel* lblDBDate_;
    QLabel* lblDBCount_;
    QLabel* clamavCaptions_[3];
    QLabel* lblClamAVVersion_;
    QLabel* lblClamAVDate_;
    QLabel* lblClamAVCount_;
};

}  // namespace vk::app
