/*
 * Loads a bundle image by file name, split at the last dot: "a.b.png" is looked up as "a.b" with
 * extension "png", and a missing resource gives a null pixmap.
 */
#include "host/ui/Images.h"

#include "host/Bundle.h"

namespace host::ui {

QPixmap bundleImage(const host::Bundle& bundle, const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    const std::string name = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    std::optional<std::string> path = bundle.resource(name, extension);
    return path ? QPixmap(QString::fromStdString(*path)) : QPixmap();
}

}  // namespace host::ui
