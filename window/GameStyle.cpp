/*
 * Wraps the application's style to change two answers: pressing Alt alone no longer starts key
 * navigation in a menu bar, and the horizontal extension button's icon is handed out unloaded.
 * That icon's engine carries a record of the request; the first call for pixels or sizes passes it
 * to the base style and keeps the result. Form1 calls install() before building its menu bar, so
 * that bar already gets the deferred icon.
 */
#include "GameStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <memory>
#include <optional>
#include <utility>

namespace tapspire {

namespace {

// Stands in for an icon of the base style until something asks for its pixels or sizes.
class DeferredIconEngine final : public QIconEngine {
public:
    // Shared by an engine and its clones, so a load through one copy of the icon serves the
    // others. The QPointers turn null if the style or widget is destroyed before the load.
    struct Source {
        QPointer<const QStyle> style;
        QStyle::StandardPixmap pixmap;
        std::optional<QStyleOption> option;
        QPointer<const QWidget> widget;
        QIcon icon;
        bool loaded = false;
    };

    explicit DeferredIconEngine(std::shared_ptr<Source> source)
        : source_(std::move(source))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Asked while buttons are laid out; the base style's icon for the button is never null.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("tapspire.deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(source_); }

private:
    const QIcon& icon()
    {
        if (!source_->loaded) {
            // Set before the load, so a request that comes back here meanwhile gets the still
            // empty icon instead of recursing. With the style gone, the icon stays null and is not
            // tried again.
            source_->loaded = true;
            if (source_->style) {
                const QStyleOption* option = source_->option ? &*source_->option : nullptr;
                source_->icon = source_->style->standardIcon(source_->pixmap, option, source_->widget);
            }
        }
        return source_->icon;
    }

    std::shared_ptr<Source> source_;
};

} // namespace

void GameStyle::install()
{
    // The application owns its style; one of these already there is kept.
    if (qobject_cast<GameStyle*>(QApplication::style()) != nullptr)
        return;
    QApplication::setStyle(new GameStyle);
}

int GameStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
{
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon GameStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    auto source = std::make_shared<DeferredIconEngine::Source>();
    // The base style is asked later, not this one, which would answer with another deferred icon.
    source->style = baseStyle();
    source->pixmap = standardIcon;
    // Copied, as the caller's option may be gone by the time of the load; only the plain
    // QStyleOption part is kept.
    if (option)
        source->option = *option;
    source->widget = widget;
    return QIcon(new DeferredIconEngine(std::move(source)));
}

} // namespace tapspire
