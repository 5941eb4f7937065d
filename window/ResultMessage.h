#pragma once

#include <QHash>
#include <QMessageBox>
#include <QSet>

#include <cstdint>

namespace tapspire {

class TickSource;

// The message at the end of a game: the final score and its code, one OK button, no icon.
// A player typing the last word fast may press Enter twice, or hold it; such a press must not
// close the message before the code could be read. So a dismissing key is ignored while it
// repeats or when it comes within a short guard after the message appeared; a click on OK works
// at once. The text can be selected and copied with the mouse and the keyboard.
class ResultMessage final : public QMessageBox {
    Q_OBJECT

public:
    // The guard a player gets: see the definition.
    static const int kGuardMs;

    // `text` breaks its line at a carriage return. `ticks` times the guard.
    ResultMessage(const QString& text, const QString& title, const TickSource& ticks, QWidget* owner,
                  int guardMs = kGuardMs);
    ~ResultMessage() override;

    ResultMessage(const ResultMessage&) = delete;
    ResultMessage& operator=(const ResultMessage&) = delete;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool guarding() const;

    const TickSource& ticks_;
    const int guardMs_;
    std::int32_t shownAt_ = 0;
    bool filtering_ = false;
    QSet<int> swallowedKeys_;
    QHash<int, quint64> lastReleaseAt_;
};

} // namespace tapspire
