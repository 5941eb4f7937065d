#include "InstalledFamilies.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace tapspire {

namespace {

bool isInstalled(const QString& family)
{
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                              FcObjectSetDestroy);
    if (!pattern || !objects)
        return true;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    // Listing, unlike matching, names only faces of that family and never a stand-in.
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> faces(
        FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
    // Without an answer the family is asked for anyway, as it would have been.
    return !faces || faces->nfont > 0;
}

} // namespace

QStringList installedFamilies(const QStringList& wanted)
{
    QStringList installed;
    for (const QString& family : wanted) {
        if (isInstalled(family))
            installed << family;
    }
    return installed.isEmpty() ? wanted : installed;
}

} // namespace tapspire
