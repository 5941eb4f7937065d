#include "ScreenReaderBridge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

#include <string_view>
#include <utility>

namespace tapspire {

namespace {

// Announcing a message, Orca 43 reads out each text in it, Orca 48 only those of three words or
// more. The feedback may be the one word "Miss!", so it is introduced.
constexpr std::string_view kLastFeedbackLead = "Last entry: ";
constexpr std::string_view kShortestFeedback = "Miss!";
constexpr int kFewestWordsRead = 3;

constexpr int wordCount(std::string_view text)
{
    int words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool space = c == ' ';
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

static_assert(wordCount(kLastFeedbackLead) + wordCount(kShortestFeedback) >= kFewestWordsRead,
              "the last entry's feedback, however short, is long enough for a reader to read it out");

// Qt keeps one list of factories and each bridge installs the same function, so it stays
// installed until the last bridge is gone.
int bridgesAlive = 0;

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

    bool isValid() const override { return !item_.isNull() && !owner_.isNull(); }
    QObject* object() const override { return item_; }
    QWindow* window() const override { return owner_->window()->windowHandle(); }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_); }
    QAccessibleInterface* child(int index) const override
    {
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
            name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            return name.replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
        case QAccessible::Description:
            return description_;
        case QAccessible::Accelerator: {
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
        s.focused = activeItem(*owner_) == item_;
        s.disabled = item_->isSeparator() || !item_->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (item_->isSeparator())
            return {};
        return {item_->menu() != nullptr ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& actionName) override
    {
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
    if (bridgesAlive++ == 0)
        QAccessible::installFactory(accessibleInterfaceFor);

    adopt(window, {Kind::Window, {}, {}});
    voices_ = {makeHolder(client, anchor, "voiceA"), makeHolder(client, anchor, "voiceB")};
    for (QWidget* voice : voices_) {
        adopt(*voice, {Kind::Voice, {}, {}});
        // Taken only when given, never by Tab, so the player's keys cannot move it.
        voice->setFocusPolicy(Qt::ClickFocus);
    }
    voice_ = voices_[0];
    window.setFocusProxy(voice_);
    voice_->setFocus();
}

ScreenReaderBridge::~ScreenReaderBridge()
{
    if (--bridgesAlive == 0)
        QAccessible::removeFactory(accessibleInterfaceFor);
}

void ScreenReaderBridge::describeMenuItem(QAction& item, QWidget& owner, const QString& description)
{
    adopt(item, {Kind::MenuItem, &owner, description});
}

void ScreenReaderBridge::adopt(QObject& object, Adopted how)
{
    adopted_.insert(&object, std::move(how));
    connect(&object, &QObject::destroyed, this, [this, key = static_cast<const QObject*>(&object)] {
        adopted_.remove(key);
        answered_.remove(key);
    });
    // Qt keeps the first interface it makes for an object. Qt 6.11 makes one for a new widget as
    // it joins its parent, before the bridge has adopted it: the notification holder read as a
    // plain client, and its notifications went unheard. That interface is dropped, so that the
    // next one asked for comes from the bridge.
    if (QAccessible::isActive()) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&object);
        if (made != nullptr && !answered_.contains(&object))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

QAccessibleInterface* ScreenReaderBridge::accessibleInterfaceFor(const QString& /*className*/, QObject* object)
{
    // The bridge is a child of the window, and everything it adopted lies inside the window.
    for (QObject* ancestor = object; ancestor != nullptr; ancestor = ancestor->parent()) {
        if (const auto* bridge = ancestor->findChild<ScreenReaderBridge*>(QString(), Qt::FindDirectChildrenOnly))
            return bridge->accessibleFor(*object);
    }
    return nullptr;
}

QAccessibleInterface* ScreenReaderBridge::accessibleFor(QObject& object) const
{
    const auto found = adopted_.constFind(&object);
    if (found == adopted_.cend())
        return nullptr;
    answered_.insert(&object);
    switch (found->kind) {
    case Kind::Window:
        return new QAccessibleWidget(static_cast<QWidget*>(&object), QAccessible::Window);
    case Kind::Voice:
        return new VoiceAccessible(static_cast<QWidget*>(&object));
    case Kind::LastFeedback:
        return new QAccessibleWidget(static_cast<QWidget*>(&object), QAccessible::StaticText);
    case Kind::MenuItem:
        if (found->owner.isNull())
            return nullptr;
        return new MenuItemAccessible(static_cast<QAction*>(&object), found->owner, found->description);
    }
    return nullptr;
}

void ScreenReaderBridge::labelTextSet(LabelId label, const QString& text)
{
    switch (label) {
    case LabelId::Label3:
        feedback_ = text;
        break;
    case LabelId::Label1:
        if (feedback_) {
            speak(feedback_->isEmpty() ? text : *feedback_ + QLatin1Char(' ') + text);
        } else {
            // The idle title: nothing to announce, but the holder reads true on review.
            voice_->setAccessibleName(text);
        }
        feedback_.reset();
        break;
    case LabelId::Label2:
    case LabelId::Label4:
        break;
    }
}

void ScreenReaderBridge::resultMessageComing(QWidget& message)
{
    const std::optional<QString> feedback = std::exchange(feedback_, std::nullopt);
    if (!feedback || feedback->isEmpty())
        return;
    // Readers take a message's texts from the top and, where two share a place, in the order of
    // the message's children: the holder sits in the top-left corner and comes first. It is
    // neither drawn nor reached by Tab, and goes with the message.
    QWidget* holder = makeHolder(message, QRect(), "lastFeedback");
    holder->lower();
    adopt(*holder, {Kind::LastFeedback, {}, {}});
    holder->setAccessibleName(QString::fromUtf8(kLastFeedbackLead.data(), qsizetype(kLastFeedbackLead.size())) +
                              *feedback);
}

void ScreenReaderBridge::speak(const QString& utterance)
{
    voice_ = voice_ == voices_[0] ? voices_[1] : voices_[0];
    voice_->setAccessibleName(utterance);
    voice_->setFocus();
}

} // namespace tapspire
