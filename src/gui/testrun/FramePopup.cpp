#include "gui/testrun/FramePopup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "document/AppState.h"
#include "gui/testrun/EventTime.h"
#include "document/Document.h"
#include "params/Param.h"
#include "qtcanvas/QtCanvas.h"
#include "view/FlashOverlay.h"
#include "view/PageInput.h"

namespace bv::gui {

CFramePopup::CFramePopup(const ScreenRect& monitor, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), monitor_(monitor) {
    setWindowTitle(QStringLiteral("Full Screen Window"));
    // Everything on the window comes from the framebuffer: no background erase in between.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without a window manager nothing sizes the window: give it the monitor explicitly.
    setGeometry(monitor_.left, monitor_.top, monitor_.right - monitor_.left, monitor_.bottom - monitor_.top);
    EnsureFramebuffer();
    // The test is built on the screen as it was at its start: a screen that changes or goes
    // away under it pauses it.
    for (QScreen* screen : QGuiApplication::screens()) WatchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        WatchScreen(screen);
        ScreenLost();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { ScreenLost(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { ScreenLost(); });
}

void CFramePopup::WatchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { ScreenLost(); });
}

void CFramePopup::ScreenLost() {
    if (controller_ != nullptr && isVisible()) controller_->ScreenLost();
}

void CFramePopup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        ScreenLost();
    } else if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        ScreenLost();
    }
}

void CFramePopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Our own Hide() at the end of a run is not spontaneous; the window system hiding (or
    // unmapping) the window during a test is.
    if (event->spontaneous() && controller_ != nullptr) controller_->ScreenLost();
}

CFramePopup::~CFramePopup() {
    canvas_.reset();
    if (painter_.isActive()) painter_.end();
}

void CFramePopup::EnsureFramebuffer() {
    const QSize size(std::max(1, monitor_.right - monitor_.left), std::max(1, monitor_.bottom - monitor_.top));
    if (framebuffer_.size() != size) {
        framebuffer_ = QImage(size, QImage::Format_RGB32);
        framebuffer_.fill(Qt::black);
    }
}

Canvas& CFramePopup::BeginPaint(Rect& area) {
    // Called by the engine on the GUI thread before its focus thread starts, so nobody else can
    // draw yet (the drawing lock is still closed at this point: it must not be waited for).
    EnsureFramebuffer();
    if (!canvas_) {
        painter_.begin(&framebuffer_);
        // Erasing draws the same shape in the background colour: only unsmoothed pixels come
        // back to the background exactly.
        canvas_ = std::make_unique<QtCanvas>(painter_, QtCanvas::Smoothing::None);
    }
    area = Rect{0, 0, framebuffer_.width(), framebuffer_.height()};
    return *canvas_;
}

void CFramePopup::EndPaint() {
    // The focus thread has been joined by now.
    canvas_.reset();
    if (painter_.isActive()) painter_.end();
}

void CFramePopup::PresentNow() {
    if (!isVisible()) return;
    // The synchronous repaint's paintEvent takes the drawing lock: from a thread that holds it,
    // it would wait for itself for ever. The engine presents only after releasing the lock; should
    // a caller ever break that rule, the frame is shown a moment later instead of never.
    if (DrawingLock* lock = LockWhileDrawing(); lock != nullptr && lock->HeldByThisThread()) {
        qWarning("stimulus window: presented while holding the drawing lock; repaint deferred");
        update();
        return;
    }
    repaint();
}

void CFramePopup::RequestPresent() {
    // One pending request is enough: the repaint shows the latest frame. A slot by name, not a
    // functor: nothing the focus thread allocates is handed to the GUI thread outside Qt's
    // event queue.
    if (presentPending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, "PresentRequested", Qt::QueuedConnection);
}

void CFramePopup::PresentRequested() {
    presentPending_.store(false);
    update();
}

DrawingLock* CFramePopup::LockWhileDrawing() const {
    if (controller_ == nullptr || canvas_ == nullptr) return nullptr;
    CFlash* engine = controller_->engine();
    // The focus thread is started and joined by the GUI thread, which is the one asking.
    if (engine == nullptr || !engine->focusRunning()) return nullptr;
    return &engine->drawingLock();
}

QImage CFramePopup::Framebuffer() const {
    if (DrawingLock* lock = LockWhileDrawing()) {
        DrawingLockGuard guard(*lock);
        return framebuffer_.copy();
    }
    return framebuffer_.copy();
}

void CFramePopup::paintEvent(QPaintEvent* event) {
    ++paints_;
    QPainter p(this);
    const QRect r = event->rect();
    if (DrawingLock* lock = LockWhileDrawing()) {
        DrawingLockGuard guard(*lock);
        p.drawImage(r, framebuffer_, r);
    } else {
        p.drawImage(r, framebuffer_, r);
    }
}

void CFramePopup::Show() {
    setGeometry(monitor_.left, monitor_.top, monitor_.right - monitor_.left, monitor_.bottom - monitor_.top);
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void CFramePopup::MakeTopmost() {
    raise();
    activateWindow();
}

void CFramePopup::Hide() {
    hide();
}

int32_t CFramePopup::HideCursor() {
    setCursor(Qt::BlankCursor);
    // The display count of a hidden cursor: non-zero, so it is shown again at the end.
    return -1;
}

void CFramePopup::ShowCursor() {
    unsetCursor();
}

bool CFramePopup::AskOkCancel(const std::string& text) {
    return askOkCancel ? askOkCancel(text) : false;
}

void CFramePopup::LeaveColourTable() {
    if (leaveColourTable) leaveColourTable();
}

void CFramePopup::UpdateViews(CBlinkvaleDoc& doc) {
    if (updateViews) updateViews(doc);
}

void CFramePopup::RunEvaluated(CBlinkvaleDoc& doc) {
    if (runEvaluated) runEvaluated(doc);
}

void CFramePopup::PaintFlashOverlay(CBlinkvaleDoc& doc) {
    EnsureFramebuffer();
    {
        QPainter p(&framebuffer_);
        QtCanvas canvas(p, QtCanvas::Smoothing::None);
        const Rect target{0, 0, framebuffer_.width(), framebuffer_.height()};
        DrawFlashOverlay(canvas, target, doc.m_raw.rcscreen, doc.m_raw, OverlayStyle::For(doc.m_param, doc.m_raw),
                         OverlayTarget::Window, doc.m_param.ifntsz);
    }
    repaint();
}

void CFramePopup::keyPressEvent(QKeyEvent* event) {
    if (controller_ == nullptr) return;
    // A held key repeats: a held SPACE would answer flashes it was not pressed for (and re-arm
    // the main timer), a held ENTER would toggle the pause over and over.
    if (event->isAutoRepeat()) return;
    switch (event->key()) {
        case Qt::Key_Space:
            controller_->OnKeyDown(kKeySpace, PressCounter(*event, controller_->platform().clock.Now()));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: controller_->OnKeyDown(kKeyEnter); break;
        case Qt::Key_Escape: controller_->OnKeyDown(kKeyEscape); break;
        default: QWidget::keyPressEvent(event); break;
    }
}

void CFramePopup::mousePressEvent(QMouseEvent* event) {
    if (controller_ == nullptr) return;
    // Button-state flags as the handler knows them: 1 left, 2 right. A left press with the
    // right button held (3) is neither an answer nor a pause.
    unsigned flags = 0;
    if (event->buttons() & Qt::LeftButton) flags |= kButtonLeft;
    if (event->buttons() & Qt::RightButton) flags |= kButtonRight;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        controller_->OnLeftButtonDown(flags, PressCounter(*event, controller_->platform().clock.Now()));
    }
}

}  // namespace bv::gui
