#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace tapspire {

// Narrows a label's font just enough for the label's widest text to fit in `room` pixels, frame
// and inset included; the height stays the point size asked for. The stand-in faces run wider
// than the ones the layout was drawn for, so without this the widest text would be cut off.
//
// Every stretch tried loads a face, so the work comes in two steps: fit() finds a stretch at
// which the text fits, which is all a frame needs; finish() then widens it to the widest that
// still fits (a narrowed face is harder to read), which start-up can leave until after the
// first frame. The first guess is nearly always that widest one, so finish() rarely changes
// what is shown.
class FontNarrowing final {
public:
    FontNarrowing(QLabel& label, QFont font, QString widest, int room);

    void fit();
    void finish();

private:
    // Tries stretches until the search is over or `enough` says so; the label is left with the
    // widest stretch known to fit.
    template <typename Enough>
    void search(Enough enough);
    void start();
    int textWidth(int stretch);

    QLabel& label_;
    QFont font_;
    QString widest_;
    int room_;
    bool started_ = false;
    // The label's frame and inset, which stay as they are whatever the stretch.
    int chrome_ = 0;
    int lastStretch_ = 0;
    int lastWidth_ = 0;
    int fitting_ = 0;
    int tooWide_ = 0;
};

} // namespace tapspire
