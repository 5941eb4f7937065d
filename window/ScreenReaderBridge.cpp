#include "ScreenReaderBridge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QRect>
#include <QWidget>

namespace tapspire {

namespace {

// Every focus holder and notice alive, for the accessibility factory, which is a plain function.
QList<const QObject*> voices;
QList<const QObject*> notices;

// Holders are empty and drawn nowhere, so a reader's review of the screen passes them by.
class VoiceAccessible final : public QAccessibleWidget {
public:
    explicit VoiceAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.offscreen = true;
        return s;
    }
};

QAccessibleInterface* bridgeAccessible(const QString& /*className*/, QObject* object)
{
    if (voices.contains(object))
        return new VoiceAccessible(static_cast<QWidget*>(object));
    if (notices.contains(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

QWidget* makeHolder(QWidget& client, const QRect& anchor, const char* name)
{
    auto* holder = new QWidget(&client);
    holder->setObjectName(QString::fromLatin1(name));
    holder->setGeometry(QRect(anchor.topLeft(), QSize(0, 0)));
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    return holder;
}

} // namespace

ScreenReaderBridge::ScreenReaderBridge(QWidget& window, QWidget& client, const QRect& anchor)
    : QObject(&window)
{
    if (voices.isEmpty() && notices.isEmpty())
        QAccessible::installFactory(bridgeAccessible);
    voices_ = {makeHolder(client, anchor, "voiceA"), makeHolder(client, anchor, "voiceB")};
    for (QWidget* voice : voices_) {
        voices.append(voice);
        // Taken only when given, never by Tab, so the player's keys cannot move it.
        voice->setFocusPolicy(Qt::ClickFocus);
    }
    notice_ = makeHolder(client, anchor, "notice");
    notices.append(notice_);
    notice_->hide();

    voice_ = voices_[0];
    window.setFocusProxy(voice_);
    voice_->setFocus();
}

ScreenReaderBridge::~ScreenReaderBridge()
{
    for (QWidget* voice : voices_)
        voices.removeOne(voice);
    notices.removeOne(notice_);
    if (voices.isEmpty() && notices.isEmpty())
        QAccessible::removeFactory(bridgeAccessible);
}

void ScreenReaderBridge::labelTextSet(LabelId label, const QString& text)
{
    switch (label) {
    case LabelId::Label3:
        // Written on every judgement, and emptied when a game starts.
        feedback_ = text;
        judged_ = true;
        break;
    case LabelId::Label1:
        if (judged_) {
            speak(feedback_.isEmpty() ? text : feedback_ + QLatin1Char(' ') + text);
        } else {
            // The idle screen: nothing to announce, but the holder reads true on review.
            voice_->setAccessibleName(text);
        }
        feedback_.clear();
        judged_ = false;
        break;
    case LabelId::Label2:
    case LabelId::Label4:
        break;
    }
}

void ScreenReaderBridge::resultMessageComing()
{
    if (!judged_ || feedback_.isEmpty())
        return;
    notice_->hide();
    notice_->setAccessibleName(feedback_);
    notice_->show();
    feedback_.clear();
    judged_ = false;
}

void ScreenReaderBridge::speak(const QString& utterance)
{
    notice_->hide();
    voice_ = voice_ == voices_[0] ? voices_[1] : voices_[0];
    voice_->setAccessibleName(utterance);
    voice_->setFocus();
}

} // namespace tapspire
