/*
 * Builds widget trees from Qt .ui files. loadLayout finds the file in a bundle and passes its path
 * to loadLayoutFile, whose loader asks the class registry before Qt's own classes. A custom class
 * must therefore be registered before a layout that names it is loaded. Failures return null, with
 * a text in error if the caller passed one.
 */
#include "host/ui/Layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>

#include <map>

#include "host/Bundle.h"

namespace host::ui {
namespace {

std::map<std::string, WidgetFactory>& widgetClasses()
{
    // Never freed, so the registry stays usable while other statics are being destroyed.
    static auto* classes = new std::map<std::string, WidgetFactory>();  // main thread only
    return *classes;
}

// Qt's loader, with our own widget classes added.
class LayoutLoader final : public QUiLoader {
public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        auto it = widgetClasses().find(className.toStdString());
        if (it == widgetClasses().end())
            return QUiLoader::createWidget(className, parent, name);
        // A null from the factory is returned as it is, without falling back to Qt's class.
        QWidget* widget = it->second(parent);
        if (widget)
            widget->setObjectName(name);
        return widget;
    }
};

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

}  // namespace

void registerWidgetClass(const std::string& className, WidgetFactory factory)
{
    // Registering a name again replaces its factory.
    widgetClasses()[className] = std::move(factory);
}

std::unique_ptr<QWidget> loadLayoutFile(const std::string& path, QWidget* parent, std::string* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, "cannot read " + path + ": " + file.errorString().toStdString());
        return nullptr;
    }
    LayoutLoader loader;
    // Relative resource paths in the layout resolve against its own directory, not the process's
    // current one.
    loader.setWorkingDirectory(QFileInfo(file).absoluteDir());
    // With a parent, Qt deletes the widget along with it too, so the caller must destroy or
    // release the result before the parent goes.
    std::unique_ptr<QWidget> widget(loader.load(&file, parent));
    if (!widget) {
        setError(error, "cannot load " + path + ": " + loader.errorString().toStdString());
        return nullptr;
    }
    return widget;
}

std::unique_ptr<QWidget> loadLayout(const host::Bundle& bundle, const std::string& name, QWidget* parent,
                                    std::string* error)
{
    std::optional<std::string> path = bundle.resource(name, "ui");
    if (!path) {
        setError(error, "no layout " + name + ".ui in " + bundle.resourcesPath());
        return nullptr;
    }
    return loadLayoutFile(*path, parent, error);
}

}  // namespace host::ui
