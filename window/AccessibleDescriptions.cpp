/*
 * Gives chosen windows the accessible role of a window and chosen menu items a description for
 * assistive technology. The two public functions record objects in file-wide tables and install
 * one factory, which Qt calls when it needs an accessible interface for an object. The factory
 * looks the object up and builds the matching interface, or declines so that Qt's other factories
 * are tried. Qt keeps the interface it gets for an object, so registration must come before the
 * object is first asked about. Entries leave the tables when their objects are destroyed.
 */
#include "AccessibleDescriptions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace tapspire {

namespace {

// The owner is the menu or menu bar showing the item. It may be destroyed before the action, and
// the QPointer then turns null instead of dangling.
struct MenuItem {
    QPointer<QWidget> owner;
    QString description;
};

// Looked up by the accessibility factory, which is a plain function.
QHash<const QObject*, MenuItem> menuItems;
// Bare addresses used only for lookup. An entry outliving its object could match a new object at
// the same address and be cast to the wrong type.
QList<const QObject*> windows;

// The rectangle is in the owner's coordinates; an owner that is neither a menu nor a menu bar
// gives an empty one.
QRect itemGeometry(const QWidget& owner, QAction* item)
{
    if (const auto* menu = qobject_cast<const QMenu*>(&owner))
        return menu->actionGeometry(item);
    if (const auto* bar = qobject_cast<const QMenuBar*>(&owner))
        return bar->actionGeometry(item);
    return {};
}

QAction* activeItem(const QWidget& owner)
{
    if (const auto* menu = qobject_cast<const QMenu*>(&owner))
        return menu->activeAction();
    if (const auto* bar = qobject_cast<const QMenuBar*>(&owner))
        return bar->activeAction();
    return nullptr;
}

// Qt's menu item as it presents itself, plus the description it has no field for.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QAction* item, QWidget* owner, QString description)
        : item_(item), owner_(owner), description_(std::move(description))
    {
    }

    // The other methods use both pointers without checking, so they may be called only while this
    // is true.
    bool isValid() const override { return !item_.isNull() && !owner_.isNull(); }
    QObject* object() const override { return item_; }
    QWindow* window() const override { return owner_->window()->windowHandle(); }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_); }
    QAccessibleInterface* child(int index) const override
    {
        // A submenu is the item's single child, at index 0; childCount() and indexOfChild() follow
        // the same rule.
        return index == 0 && item_->menu() != nullptr ? QAccessible::queryAccessibleInterface(item_->menu())
                                                      : nullptr;
    }
    int childCount() const override { return item_->menu() != nullptr ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && item_->menu() != nullptr && child->object() == item_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            QString name = item_->text();
            // Drops each ampersand not followed by another, then halves the pairs left. "&Start"
            // becomes "Start", "A && B" becomes "A & B" in the first step, and "&&&Q" goes through
            // "&&Q" to "&Q".
            name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            return name.replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
        case QAccessible::Description:
            return description_;
        case QAccessible::Accelerator: {
            // This is the key marked in the text, such as Alt+S for "&Start", not the action's
            // shortcut.
            const QKeySequence mnemonic = QKeySequence::mnemonic(item_->text());
            return mnemonic.isEmpty() ? QString() : mnemonic.toString(QKeySequence::NativeText);
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}

    QRect rect() const override
    {
        // Screen readers expect screen coordinates, so the item's corner is mapped through its
        // owner while the size stays as it is.
        const QRect local = itemGeometry(*owner_, item_);
        return {owner_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override
    {
        return item_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !owner_->isVisible() || !item_->isVisible();
        // The item counts as focused while it is its owner's active action, since menu items are
        // not widgets with keyboard focus of their own.
        s.focused = activeItem(*owner_) == item_;
        s.disabled = item_->isSeparator() || !item_->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The result travels as void*, so the cast must pick the action base first: with two base
        // classes its address can differ from that of the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (item_->isSeparator())
            return {};
        // An item with a submenu offers to show it, any other offers a press, and a separator
        // offers nothing.
        return {item_->menu() != nullptr ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& actionName) override
    {
        // A disabled item ignores requests, as it would a click. An action name other than these
        // two does nothing.
        if (!item_->isEnabled())
            return;
        if (actionName == pressAction()) {
            item_->trigger();
        } else if (actionName == showMenuAction()) {
            if (auto* bar = qobject_cast<QMenuBar*>(owner_))
                bar->setActiveAction(item_);
            else if (auto* menu = qobject_cast<QMenu*>(owner_))
                menu->setActiveAction(item_);
        }
    }
    QStringList keyBindingsForAction(const QString& /*actionName*/) const override { return {}; }

private:
    QPointer<QAction> item_;
    QPointer<QWidget> owner_;
    QString description_;
};

// Qt takes ownership of the returned object. The casts hold because only actions are entered in
// menuItems and only widgets in windows. An item whose owner is gone is treated as not registered.
QAccessibleInterface* accessibleFor(const QString& /*className*/, QObject* object)
{
    if (const auto found = menuItems.constFind(object); found != menuItems.cend() && !found->owner.isNull())
        return new MenuItemAccessible(static_cast<QAction*>(object), found->owner, found->description);
    if (windows.contains(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

void installFactoryOnce()
{
    // A static local is initialised once, however often the two public functions call this.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    (void)installed;
}

} // namespace

void AccessibleDescriptions::giveWindowRole(QWidget& window)
{
    installFactoryOnce();
    windows.append(&window);
    // By the time destroyed is emitted only the QObject part is left, so the address is captured
    // beforehand and used purely as a key. Registering a window twice adds two entries and two
    // connections, which remove one each.
    QObject::connect(&window, &QObject::destroyed, [object = static_cast<const QObject*>(&window)] {
        windows.removeOne(object);
    });
}

void AccessibleDescriptions::describeMenuItem(QAction& item, QWidget& owner, const QString& description)
{
    installFactoryOnce();
    // Describing an item again replaces its owner and description, since the action is the key.
    menuItems.insert(&item, MenuItem{&owner, description});
    QObject::connect(&item, &QObject::destroyed, [object = static_cast<const QObject*>(&item)] {
        menuItems.remove(object);
    });
}

} // namespace tapspire
