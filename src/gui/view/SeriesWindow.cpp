#include "gui/view/SeriesWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QPageLayout>
#include <QPainter>
#include <QStatusBar>

#include <cctype>

#include "gui/app/BlinkvaleApp.h"
#include "gui/platform/QtPrompt.h"
#include "gui/view/PrinterPaint.h"
#include "gui/view/WindowFit.h"
#include "qtcanvas/QtCanvas.h"

namespace bv::gui {
namespace {

// The page as the window shows it.
class PageWidget final : public QWidget {
public:
    PageWidget(const PageDrawer& draw, QWidget* parent) : QWidget(parent), draw_(draw) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(320, 240);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QtCanvas canvas(painter);
        draw_(canvas, Rect{0, 0, width(), height()}, false);
    }

private:
    const PageDrawer& draw_;
};

std::string LowerTail(const std::string& path, size_t n) {
    std::string tail = path.size() < n ? std::string() : path.substr(path.size() - n);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail;
}

// While it lives, the program's own prompt opens its dialogs over `window`, not over the main
// window (a scripted prompt of the tests has no windows).
class PromptOver {
public:
    PromptOver(GuiPrompt& prompt, QWidget* window) : own_(dynamic_cast<QtPrompt*>(&prompt)) {
        if (own_ == nullptr) return;
        previous_ = own_->Parent();
        own_->SetParent(window);
    }
    ~PromptOver() {
        if (own_ != nullptr) own_->SetParent(previous_);
    }
    PromptOver(const PromptOver&) = delete;
    PromptOver& operator=(const PromptOver&) = delete;

private:
    QtPrompt* own_;
    QWidget* previous_ = nullptr;
};

// The PNG as a window of the usual size shows the page.
constexpr int kPngWidth = 1600, kPngHeight = 1000;

}  // namespace

CSeriesWindow::CSeriesWindow(CBlinkvaleApp& app, const QString& title, std::string baseName, PageDrawer draw,
                             QWidget* parent)
    : QMainWindow(parent, Qt::Window), app_(app), baseName_(std::move(baseName)), draw_(std::move(draw)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto* page = new PageWidget(draw_, this);
    setCentralWidget(page);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* save = file->addAction(QStringLiteral("&Save as PDF/PNG..."), this, [this] { OnSaveAs(); });
    save->setShortcut(QKeySequence::Save);
    QAction* print = file->addAction(QStringLiteral("&Print..."), this, [this] { OnPrint(); });
    print->setShortcut(QKeySequence::Print);
    file->addAction(QStringLiteral("Print Pre&view"), this, [this] { OnPrintPreview(); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"), this, [this] { this->close(); });
    close->setShortcuts({QKeySequence::Close, QKeySequence(Qt::Key_Escape)});
    statusBar();
    // Whole on the screen of the main window, even one smaller than the page's usual size.
    PlaceOnScreen(*this, QSize(1100, 760), parent);
    page->setFocus();
}

bool CSeriesWindow::SaveAs(const std::string& path) {
    const bool pdf = LowerTail(path, 4) == ".pdf";
    if (!pdf && LowerTail(path, 4) != ".png") {
        app_.Prompt().ShowMessage("The page is saved as a PDF or PNG file: its name must end in \".pdf\" or \".png\".\n" +
                                      path,
                                  "Save Page", MessageIcon::Exclamation);
        return false;
    }
    QByteArray bytes;
    if (pdf) {
        const QPageLayout layout = app_.PageLayout();
        PdfOptions options;
        options.pageSize = layout.pageSize();
        options.landscape = layout.orientation() == QPageLayout::Landscape;
        options.title = windowTitle().toStdString();
        bytes = RenderPdf(draw_, options);
    } else {
        bytes = EncodePng(RenderImage(draw_, QSize(kPngWidth, kPngHeight)));
    }
    // The save dialog has asked before replacing a file; the name cannot be a measurement's.
    const Status written = WritePageBytes(path, bytes, Replace::Allowed);
    if (!written) {
        app_.Prompt().ShowMessage(written.message, "Save Page", MessageIcon::Error);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Saved %1").arg(QString::fromStdString(path)), 5000);
    return true;
}

void CSeriesWindow::OnSaveAs() {
    {
        const PromptOver over(app_.Prompt(), this);
        const std::optional<std::string> path = app_.Prompt().AskPagePath(baseName_ + ".pdf");
        if (path) SaveAs(*path);
    }
    // The dialogs belong to the program's prompt: when one closes, the window system may give the
    // focus to the main window, which then hid this page behind it.
    BringToFront(*this);
}

void CSeriesWindow::OnPrint() {
    bool busy = false;
    {
        const PromptOver over(app_.Prompt(), this);
        PrintWithDialog(app_.Printer(), draw_, app_.Prompt(), this, busy);
    }
    BringToFront(*this);
}

void CSeriesWindow::OnPrintPreview() {
    bool busy = false;
    {
        const PromptOver over(app_.Prompt(), this);
        ShowPrintPreview(app_.Printer(), draw_, app_.Prompt(), this, busy);
    }
    BringToFront(*this);
}

void CSeriesWindow::PrintOn(QPrinter& printer) { PaintOnPrinter(printer, draw_, app_.Prompt()); }

}  // namespace bv::gui
