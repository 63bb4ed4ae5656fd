#include "gui/app/ChildFrame.h"

#include <QCloseEvent>

#include "document/Document.h"
#include "gui/app/AppIcon.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/app/RecoveryCopies.h"
#include "gui/app/MainFrame.h"
#include "gui/view/BlinkvaleView.h"
#include "gui/view/RunHost.h"

namespace bv::gui {

CChildFrame::CChildFrame(CMainFrame& main, std::unique_ptr<CBlinkvaleDoc> doc, const QString& title)
    : main_(main), app_(main.App()), doc_(std::move(doc)), title_(title) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    view_ = new CBlinkvaleView(*doc_, main_, this);
    setWidget(view_);
    setFocusProxy(view_);
    RefreshTitle();
}

CChildFrame::~CChildFrame() {
    // A run of this document ends before the document goes (normally it has ended in
    // closeEvent already; this covers windows torn down without one, as at program end).
    if (RunHost* host = app_.Runs()) host->DocumentClosing(*doc_);
    // Closed in an orderly way: saved, or given up after the question. Its recovery copy goes.
    app_.Recovery().Forget(*doc_);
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
    // A test of this document ends first, as ESC ends it: the window cannot go while its
    // document is being measured, and no question may appear over the running test.
    if (RunHost* host = app_.Runs()) host->DocumentClosing(*doc_);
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
