#pragma once
// Window layouts: Qt Designer ".ui" files among a bundle's resources (Resources, then Resources/en.lproj), loaded
// by name at run time. Pictures a layout names by relative path are found beside the layout.
#include <functional>
#include <memory>
#include <string>

#include "host/ui/Export.h"

class QWidget;

namespace host {
class Bundle;
}

namespace host::ui {

// Loads the layout "<name>.ui" of the bundle; nullptr when it is missing or unreadable, with the reason in *error.
// The top widget of the layout is returned, parented to parent when one is given.
HOST_UI_API std::unique_ptr<QWidget> loadLayout(const host::Bundle& bundle, const std::string& name,
                                                QWidget* parent = nullptr, std::string* error = nullptr);
// The same for a layout file given by its path.
HOST_UI_API std::unique_ptr<QWidget> loadLayoutFile(const std::string& path, QWidget* parent = nullptr,
                                                    std::string* error = nullptr);

// Makes layouts able to hold a widget class of our own: a layout that names className (as a custom widget of
// Qt Designer, or a widget's class) gets the widget that factory makes. Main thread only.
using WidgetFactory = std::function<QWidget*(QWidget* parent)>;
HOST_UI_API void registerWidgetClass(const std::string& className, WidgetFactory factory);

// The outlet of a loaded window: the widget (or the window itself) with that object name and type T; nullptr when
// there is none or it is of another type.
template <typename T>
T* findOutlet(QWidget* window, const char* name);

}  // namespace host::ui

#include <QWidget>

template <typename T>
T* host::ui::findOutlet(QWidget* window, const char* name)
{
    if (!window)
        return nullptr;
    if (window->objectName() == QLatin1String(name))
        if (T* self = qobject_cast<T*>(window))
            return self;
    return window->findChild<T*>(QLatin1String(name));
}
