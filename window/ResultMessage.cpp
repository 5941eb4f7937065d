#include "ResultMessage.h"

#include "FrameButtons.h"
#include "KeyLog.h"
#include "TickSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QWindow>

namespace tapspire {

namespace {

bool dismisses(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Escape;
}

} // namespace

ResultMessage::ResultMessage(const QString& text, const QString& title, const TickSource& ticks,
                             DesktopSession& desktop, QWidget* owner)
    // A message box label draws a lone carriage return as a space; the line break is meant.
    : QMessageBox(QMessageBox::NoIcon, title, QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')),
                  QMessageBox::Ok, owner)
    , ticks_(ticks)
    , desktop_(desktop)
    , placement_(desktop)
{
    setObjectName(QStringLiteral("resultMessage"));
    setTextFormat(Qt::PlainText);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Qt lets text selectable by keyboard take the focus by a click only; a keyboard player
    // reaches it with Tab.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setFocusPolicy(Qt::StrongFocus);
    // OK closes the box without passing through done(); buttonClicked comes before it goes.
    connect(this, &QMessageBox::buttonClicked, this, &ResultMessage::handKeyboardToOwner);
    connect(this, &QDialog::finished, this, [this] {
        if (filtering_) {
            qApp->removeEventFilter(this);
            filtering_ = false;
        }
        handKeyboardToOwner();
    });
}

ResultMessage::~ResultMessage()
{
    if (filtering_)
        qApp->removeEventFilter(this);
}

void ResultMessage::setVisible(bool visible)
{
    QMessageBox::setVisible(visible);
    if (visible)
        placement_.shown(*this);
}

void ResultMessage::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    // Minimised, the message would leave the game waiting behind it with nothing to show why.
    keepOnlyTheCloseBox(*this, desktop_);
    if (QWidget* owner = parentWidget())
        placement_.centreOver(*this, *owner);
    shownAt_ = ticks_.GetTickCount();
    swallowedKeys_.clear();
    lastReleaseAt_.clear();
    if (!filtering_) {
        // Keys go to whichever of the box's widgets has the focus, the text included.
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

bool ResultMessage::guarding() const
{
    const auto elapsed = static_cast<std::uint32_t>(ticks_.GetTickCount()) - static_cast<std::uint32_t>(shownAt_);
    return elapsed < static_cast<std::uint32_t>(kGuardMs);
}

bool ResultMessage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!dismisses(key->key()))
        return false;
    // A key the focused widget leaves alone passes through here again on its way to the box.
    const bool firstSight = widget == QApplication::focusWidget() || QApplication::focusWidget() == nullptr;
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat())
            lastReleaseAt_.insert(key->key(), key->timestamp());
        // A space press presses OK on its release; a swallowed press has no release either.
        const bool ignored = key->isAutoRepeat() || swallowedKeys_.remove(key->key());
        if (firstSight)
            noteKey(*key, false, ignored);
        return ignored;
    }
    // X11 repeats a held key as a release and a press with one timestamp. Qt marks the pair as
    // a repeat only when the press is already queued behind the release, which under load it
    // may not be yet.
    const bool repeatQtMissed = key->timestamp() != 0 && lastReleaseAt_.value(key->key()) == key->timestamp();
    const bool ignored = key->isAutoRepeat() || repeatQtMissed || guarding();
    if (ignored)
        swallowedKeys_.insert(key->key());
    if (firstSight)
        noteKey(*key, repeatQtMissed, ignored);
    return ignored;
}

void ResultMessage::noteKey(const QKeyEvent& key, bool repeatQtMissed, bool ignored) const
{
    if (!lcKeys().isDebugEnabled())
        return;
    const auto elapsed = static_cast<std::uint32_t>(ticks_.GetTickCount()) - static_cast<std::uint32_t>(shownAt_);
    qCDebug(lcKeys, "result message: %s %s%s %u ms after it showed: %s",
            qUtf8Printable(QKeySequence(key.key()).toString()),
            key.type() == QEvent::KeyPress ? "press" : "release",
            key.isAutoRepeat() || repeatQtMissed ? " repeat" : "", elapsed, ignored ? "ignored" : "passed on");
}

void ResultMessage::done(int result)
{
    handKeyboardToOwner();
    QMessageBox::done(result);
}

void ResultMessage::handKeyboardToOwner()
{
    // Typing goes on in the game window. Without a window manager nobody else hands the keyboard
    // back to it, and some managers give it to whichever other window is on top. It is asked for
    // before the message goes, as the X server drops a focus request older than the focus change
    // that closing the focused message makes, and again after, as a manager sends a request for
    // a window under a modal message to the message. Both times the window's handle is asked,
    // as QWidget::activateWindow() would also do.
    if (QWidget* owner = parentWidget()) {
        if (QWindow* window = owner->window()->windowHandle())
            window->requestActivate();
    }
}

} // namespace tapspire
