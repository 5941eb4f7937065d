#include "KeyRouter.h"

#include "Desktop.h"
#include "StrayKeyForwarder.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace tapspire {

namespace {

bool opensMenu(const QKeyEvent& event)
{
    return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

KeyRouter::KeyRouter(QWidget& window, QMenuBar& menuBar, KeyPress keyPress)
    : QObject(&window)
    , window_(window)
    , menuBar_(menuBar)
    , keyPress_(std::move(keyPress))
{
    qApp->installEventFilter(this);
    if (Desktop::current().forwardsStrayKeys())
        strayKeys_ = std::make_unique<StrayKeyForwarder>(window_);
}

KeyRouter::~KeyRouter()
{
    qApp->removeEventFilter(this);
}

int KeyRouter::keyAsciiFor(const QKeyEvent& event)
{
    constexpr int kNoCharacter = -1;
    if (event.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return kNoCharacter;
    switch (event.key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    default:
        break;
    }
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

bool KeyRouter::belongsToWindow(const QObject* receiver) const
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget != nullptr && widget->window() == &window_;
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr)
        return false;
    // Keys typed right behind a menu pick can still be queued for the menu after it has closed;
    // a closed menu would act on its access keys (X quits) and drop the rest.
    const bool closedMenu = isClosedMenu(watched);
    if (!closedMenu && !belongsToWindow(watched))
        return false;

    auto* key = static_cast<QKeyEvent*>(event);
    const int code = keyAsciiFor(*key);
    if (type == QEvent::ShortcutOverride) {
        // A typed character is the game's, never a shortcut's.
        if (code < 0)
            return closedMenu;
        key->accept();
        return true;
    }
    if (code >= 0) {
        keyPress_(static_cast<std::uint16_t>(code));
        key->accept();
        return true;
    }
    if (opensMenu(*key) && !menuBar_.actions().isEmpty()) {
        menuBar_.setActiveAction(menuBar_.actions().front());
        return true;
    }
    return closedMenu;
}

} // namespace tapspire
