#include "shell/Greeting.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QSplashScreen>
#include <QVBoxLayout>

#include "Version.h"
#include "controls/Icons.h"
#include "core/Format.h"
#include "core/Settings.h"

namespace ql {
namespace {

constexpr QSize kSplashSize{420, 240};
constexpr int kLogoSize = 96;

/// "Version 1 Release 4 (build v1.4.1)".
QString VersionLine() {
    int version = 0, release = 0;
    std::sscanf(kProductVersion, "%d.%d", &version, &release);
    return QString::fromStdString(Format("Version %d Release %d (build v%s)", version, release, kProductVersion));
}

QPixmap SplashPicture(qreal pixelRatio) {
    QPixmap picture(kSplashSize * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    const QPalette palette;
    picture.fill(palette.color(QPalette::Window));
    QPainter painter(&picture);
    painter.setPen(palette.color(QPalette::Mid));
    painter.drawRect(QRect(QPoint(), kSplashSize).adjusted(0, 0, -1, -1));
    const QRect logo((kSplashSize.width() - kLogoSize) / 2, 28, kLogoSize, kLogoSize);
    Icon("quenderlane").paint(&painter, logo);
    QFont title = painter.font();
    title.setPointSizeF(title.pointSizeF() * 1.8);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(QRect(0, logo.bottom() + 12, kSplashSize.width(), 40), Qt::AlignCenter, "Quenderlane");
    return picture;
}

}  // namespace

std::unique_ptr<QSplashScreen> ShowSplashScreen(const CRegProfile& settings) {
    if (settings.GetInt("Options", "ShowSplash", 1) == 0) return nullptr;
    auto splash = std::make_unique<QSplashScreen>(SplashPicture(2.0));
    splash->setCursor(Qt::WaitCursor);
    splash->showMessage(VersionLine(), Qt::AlignBottom | Qt::AlignHCenter);
    splash->show();
    return splash;
}

void RunAboutBox(QWidget* parent) {
    QDialog about(parent);
    about.setWindowTitle("About Quenderlane-3");
    auto* logo = new QLabel;
    logo->setPixmap(Icon("quenderlane").pixmap(QSize(64, 64), about.devicePixelRatioF()));
    auto* name = new QLabel("Quenderlane");
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    auto* version = new QLabel(VersionLine());
    version->setObjectName("version");
    auto* line = new QLabel("Network session monitor, analyzer and blocker");
    for (QLabel* label : {name, version, line}) label->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &about, &QDialog::reject);
    auto* layout = new QVBoxLayout(&about);
    for (QWidget* widget : std::initializer_list<QWidget*>{logo, name, version, line}) {
        layout->addWidget(widget, 0, Qt::AlignHCenter);
    }
    layout->addWidget(buttons);
    about.exec();
}

}  // namespace ql
