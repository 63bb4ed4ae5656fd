#pragma once
// CHypStat: a text that serves as a link — hand cursor, pure blue, bold and underlined in the
// desktop's GUI font — and opens the maker's site when clicked.

#include <QLabel>
#include <QUrl>

#include <functional>

namespace bv::gui {

class CHypStat final : public QLabel {
    Q_OBJECT
public:
    CHypStat(const QString& address, QWidget* parent);

    // How a click opens the address; QDesktopServices::openUrl unless replaced (tests).
    using Opener = std::function<bool(const QUrl&)>;
    static void SetOpener(Opener opener);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUrl url_;
};

}  // namespace bv::gui
