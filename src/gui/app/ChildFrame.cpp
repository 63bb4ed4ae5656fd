#include "gui/app/ChildFrame.h"

#include <QCloseEvent>

#include "document/Document.h"
#include "gui/app/AppIcon.h"
#include "gui/app/MainFrame.h"
#include "gui/view/BlinkvaleView.h"

namespace bv::gui {

CChildFrame::CChildFrame(CMainFrame& main, std::unique_ptr<CBlinkvaleDoc> doc, const QString& title)
    : main_(main), doc_(std::move(doc)), title_(title) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    view_ = new CBlinkvaleView(*doc_, main_, this);
    setWidget(view_);
    setFocusProxy(view_);
    RefreshTitle();
}

CChildFrame::~CChildFrame() {
    // The view refers to the document: it goes first.
    delete view_;
    view_ = nullptr;
}

void CChildFrame::SetTitle(const QString& title) {
    title_ = title;
    RefreshTitle();
}

void CChildFrame::RefreshTitle() {
    setWindowTitle(title_ + QStringLiteral("[*]"));
    setWindowModified(doc_->IsModified() && doc_->m_noMeasurement == 0);
}

void CChildFrame::CloseWithoutQuestion() {
    force_ = true;
    close();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (!force_) {
        // Esc for the colour table: closing the window only hides it.
        if (view_->ColorTable()) {
            view_->SetColorTable(false);
            event->ignore();
            return;
        }
        // A print or preview of this window is still under way; its own dialog ends it.
        if (view_->Printing()) {
            event->ignore();
            return;
        }
        if (!main_.SaveModified(*this)) {
            event->ignore();
            return;
        }
    }
    closing_ = true;
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted()) {
        closing_ = false;
        return;
    }
    main_.ChildClosing(*this);
}

}  // namespace bv::gui
