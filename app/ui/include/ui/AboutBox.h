#pragma once
// The about window: the application's name and version, its copyright, the licence and the note on the
// permissions the application asks for.
#include "host/ui/WindowController.h"

class Ombrix_AboutBoxDelegate {
public:
    virtual ~Ombrix_AboutBoxDelegate() = default;
    virtual void close_OmbrixAboutBox() = 0;
};

// The privacy note shared with the preferences window: three texts, a CR LF after each of the first two.
QString SecurityInformationText(const host::ui::WindowController& window);

class Ombrix_AboutBox : public host::ui::WindowController {
public:
    explicit Ombrix_AboutBox(host::Bundle& bundle, Ombrix_AboutBoxDelegate* delegate = nullptr);
    ~Ombrix_AboutBox() override;
    void setDelegate(Ombrix_AboutBoxDelegate* delegate) { m_delegate = delegate; }

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    Ombrix_AboutBoxDelegate* m_delegate;
};
