#include "KeyRouter.h"

#include "NativeKeyPresses.h"
#include "StrayKeyForwarder.h"
#include "X11Desktop.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace tapspire {

namespace {

bool opensMenu(const QKeyEvent& event)
{
    return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Qt tells of a window losing the keyboard only 400 ms after it did, in case it comes straight
// back; a manager that leaves it with nobody does so right as the menu closes.
constexpr qint64 kNowhereAfterMenuMs = 2000;

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyRouter::KeyRouter(QWidget& window, QMenuBar& menuBar, bool forwardStrayKeys, X11Desktop* x11, KeyPress keyPress,
                     Playing playing)
    : QObject(&window)
    , window_(window)
    , menuBar_(menuBar)
    , keyPress_(std::move(keyPress))
    , playing_(std::move(playing))
{
    qApp->installEventFilter(this);
    const auto actions = menuBar_.actions();
    for (const QAction* action : actions) {
        if (QMenu* menu = action->menu())
            connect(menu, &QMenu::aboutToHide, this, [this] { menuClosed_.start(); });
    }
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus == nullptr)
            keyboardWentNowhere();
    });
    if (forwardStrayKeys)
        strayKeys_ = std::make_unique<StrayKeyForwarder>(window_);
    watchNativePresses(x11);
}

void KeyRouter::watchNativePresses(X11Desktop* x11)
{
    if (!KeyLog::enabled() || x11 == nullptr)
        return;
    nativePresses_ = std::make_unique<NativeKeyPresses>(x11->properties().connection(), [](const NativeKeyPresses::Press& press) {
        QString fate;
        switch (press.why) {
        case NativeKeyPresses::Why::BehindModal:
            // The result message is the one modal window: keys typed after the last Enter, before
            // the message had the keyboard, were not typed at it, and a hurried Enter must not
            // close it unread.
            fate = QStringLiteral("ignored: typed before the result message had the keyboard "
                                  "(dropped by Qt, which gives no key to a window behind a modal one)");
            break;
        case NativeKeyPresses::Why::WindowGone:
            fate = QStringLiteral("dropped by Qt before the game saw it: addressed to a window the program no longer has");
            break;
        case NativeKeyPresses::Why::Unknown:
            fate = QStringLiteral("dropped by Qt before the game saw it: reason unknown");
            break;
        }
        KeyLog::noteUndelivered(press.time, press.key, press.keysym, press.modifiers, fate);
    });
}

// Typing goes on in the game after a menu pick or Escape: with the keyboard nobody's, the keys
// the player types next would be lost before they reach any program.
void KeyRouter::keyboardWentNowhere()
{
    // Only the X server can leave the keyboard with nobody; Qt tells the same of a keyboard
    // that went to another program, which keeps it.
    if (!strayKeys_ || !menuClosed_.isValid() || menuClosed_.elapsed() > kNowhereAfterMenuMs || !window_.isVisible())
        return;
    if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr)
        return;
    if (!strayKeys_->takeKeyboardFromNobody())
        return;
    menuClosed_.invalidate();
    qCDebug(lcKeys, "the keyboard went to nobody as the menu closed: taken back for the game");
}

KeyRouter::~KeyRouter()
{
    qApp->removeEventFilter(this);
}

int KeyRouter::keyAsciiFor(const QKeyEvent& event)
{
    constexpr int kNoCharacter = -1;
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return kNoCharacter;
    const bool alt = (event.modifiers() & Qt::AltModifier) != 0;
    switch (event.key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Space:
        return 32;
    default:
        break;
    }
    // Alt with a letter or a digit asks the menu for an access key; it types nothing.
    if (alt)
        return kNoCharacter;
    const QString text = event.text();
    if (text.size() != 1)
        return kNoCharacter;
    return text.front().unicode();
}

bool KeyRouter::isClosedMenu(const QObject* receiver) const
{
    const auto* menu = qobject_cast<const QMenu*>(receiver);
    return menu != nullptr && !menu->isVisible() && menu->parentWidget() == &menuBar_;
}

bool KeyRouter::isOwnPopup(const QObject* receiver) const
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (widget == nullptr)
        return false;
    const auto* menu = qobject_cast<const QMenu*>(widget->window());
    return menu != nullptr && menu->parentWidget() == &menuBar_;
}

bool KeyRouter::belongsToWindow(const QObject* receiver) const
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget != nullptr && widget->window() == &window_;
}

bool KeyRouter::opensMenuByAccessKey(const QKeyEvent& key) const
{
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    const QKeySequence pressed(key.key() | Qt::AltModifier);
    const auto actions = menuBar_.actions();
    for (const QAction* action : actions) {
        if (action->isEnabled() && action->isVisible() && QKeySequence::mnemonic(action->text()) == pressed)
            return true;
    }
    return false;
}

QString KeyRouter::passedOn(const QKeyEvent& key) const
{
    if (isModifierKey(key.key()))
        return QStringLiteral("passed on as a modifier");
    if (key.modifiers() & Qt::ControlModifier)
        return QStringLiteral("ignored: Ctrl makes it a command, and the game has none");
    if (key.modifiers() & Qt::MetaModifier)
        return QStringLiteral("ignored: Meta keys are the desktop's");
    if (key.modifiers() & Qt::AltModifier)
        return QStringLiteral("ignored: Alt makes it an access key, and no menu has it");
    return QStringLiteral("ignored: types nothing");
}

// Keys the router leaves to a menu or a message, told at their first sight there.
void KeyRouter::noteElsewhere(QObject* watched, const QKeyEvent& key)
{
    if (!KeyLog::enabled() || key.type() != QEvent::KeyPress)
        return;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr)
        return;
    const QWidget* top = widget->window();
    const QWidget* focus = QApplication::focusWidget();
    if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr && top == popup) {
        if (isOwnPopup(widget))
            log_.note(watched, key, QStringLiteral("went to the open menu"));
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && top == modal) {
        const bool firstSight = widget == focus || focus == nullptr || focus->window() != modal;
        if (firstSight && modal->parentWidget() != nullptr && modal->parentWidget()->window() == &window_)
            log_.note(watched, key, QStringLiteral("went to the result message"));
        return;
    }
    if (belongsToWindow(widget)) {
        // The key reached the game window while a menu or a message holds the keyboard.
        log_.note(watched, key, QApplication::activePopupWidget() != nullptr
                           ? QStringLiteral("ignored: reached the game window behind the open menu")
                           : QStringLiteral("ignored: the result message is up"));
    }
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Qt checks a press for shortcuts before it delivers it, and a screen reader listening may
    // hold the delivery itself: the check is where a press has reached a window.
    if (nativePresses_ && event->spontaneous() && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        nativePresses_->delivered(key->timestamp(), key->nativeScanCode());
    }
    if (type == QEvent::KeyRelease && event->spontaneous()) {
        log_.release(*static_cast<QKeyEvent*>(event));
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride && event->spontaneous())
        log_.shortcutCheck(*key);
    if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) {
        noteElsewhere(watched, *key);
        return false;
    }
    // Keys typed right behind a menu pick can still be queued for the menu after it has closed;
    // a closed menu would act on its access keys (X quits) and drop the rest.
    const bool closedMenu = isClosedMenu(watched);
    if (!closedMenu && !belongsToWindow(watched))
        return false;

    const int code = keyAsciiFor(*key);
    if (type == QEvent::ShortcutOverride) {
        // A typed character is the game's, never a shortcut's.
        if (code < 0) {
            if (!closedMenu && opensMenuByAccessKey(*key))
                log_.note(watched, *key, QStringLiteral("opened the menu (access key)"));
            return closedMenu;
        }
        key->accept();
        return true;
    }
    const bool handedBack = closedMenu || (strayKeys_ && strayKeys_->handedBack(key->timestamp()));
    const QString from = handedBack ? QStringLiteral(", handed back from a closing menu") : QString();
    if (code >= 0) {
        // Told before it is played: the last Enter of a game waits inside the result message.
        if (KeyLog::enabled()) {
            log_.note(watched, *key,
                      (playing_() ? QStringLiteral("played as KeyAscii %1") : QStringLiteral("ignored while idle: KeyAscii %1"))
                              .arg(code)
                          + from);
        }
        keyPress_(static_cast<std::uint16_t>(code));
        key->accept();
        return true;
    }
    if (opensMenu(*key) && !menuBar_.actions().isEmpty()) {
        log_.note(watched, *key, QStringLiteral("opened the menu") + from);
        menuBar_.setActiveAction(menuBar_.actions().front());
        return true;
    }
    log_.note(watched, *key, passedOn(*key) + from);
    return closedMenu;
}

} // namespace tapspire
