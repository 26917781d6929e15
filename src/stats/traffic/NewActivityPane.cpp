#include "stats/traffic/NewActivityPane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPrinter>
#include <QScrollBar>

#include "app/KTAApp.h"
#include "controls/CornerButton.h"
#include "controls/MessageBoxes.h"
#include "controls/Printing.h"
#include "core/strings/Statistics.h"
#include "views/content/LinePrinter.h"

namespace ql {
namespace {

constexpr qsizetype kLongestCopy = 65'535;

QString TextOf(const NewActivityLine& line) {
    return DisplayLine(line.text);
}

}  // namespace

CNewActivityPane::CNewActivityPane(CKTAApp& app, QWidget* parent)
    : LiveList(app, WindowKind::NewActivity, {{.text = TextOf}}, &NewActivityLine::number,
               "Stations that use a protocol for the first time appear here.", parent) {
    setHeaderHidden(true);
    setAlternatingRowColors(false);
    Model().SetStyle([font = MonospaceFont()](const NewActivityLine&, int, int role) {
        return role == Qt::FontRole ? QVariant(font) : QVariant();
    });
    Model().sort(-1, Qt::DescendingOrder);
    new CCornerButton(this);

    const auto edit = [this](const char* text, const char* icon, EditCommand command) {
        return Commands().Add({.text = text,
                               .icon = icon,
                               .run = [this, command] { Do(command); },
                               .enabled = [this, command] { return CanDo(command); }});
    };
    SetMenu({edit("&Copy", "copy", EditCommand::Copy), edit("Select &All", "", EditCommand::SelectAll), nullptr,
             Commands().Add(
                 {.text = "Cl&ear", .right = Command::ClearView, .icon = "clear", .run = [this] { ClearLines(); }}),
             Commands().Add({.text = "&Print",
                             .icon = "print",
                             .run = [this] { Print(); },
                             .enabled = [this] { return Model().rowCount() > 0; }})});
}

void CNewActivityPane::CopySelection() {
    const QString text = SelectionText();
    if (text.isEmpty()) return;
    QGuiApplication::clipboard()->setText(text.left(kLongestCopy));
    if (text.size() > kLongestCopy) ShowInformation(this, QText(Str::NewActivityCopyCut));
}

QStringList CNewActivityPane::PrintedLines(bool selectionOnly) const {
    const QString header = QText(Str::NewActivityPrintHeader, FormatLocalTime(Clock::Now(), "%a %b %e %H:%M:%S "));
    QStringList lines = header.split("\r\n");
    lines.removeLast();  // the header ends in a line break
    int first = 0;
    int last = Model().rowCount() - 1;
    if (const std::vector<int> selected = SelectedRows(); selectionOnly && !selected.empty()) {
        first = selected.front();
        last = selected.back();
    }
    for (int row = first; row <= last; ++row) lines << Model().index(row, 0).data().toString();
    return lines;
}

void CNewActivityPane::Print() {
    AskAndPrint(this,
                [this](QPrinter& printer) {
                    PrintLines(printer, MonospaceFont(), PrintedLines(printer.printRange() == QPrinter::Selection));
                },
                {.offerSelection = HasSelection()});
}

void CNewActivityPane::TakeChanges() {
    Changes<NewActivityLine> changes =
        m_app.Data().newActivity.ChangesSince(Model().Seen()).Map([this](std::string& text) {
            return NewActivityLine{++m_lastNumber, std::move(text)};
        });
    const int top = verticalScrollBar()->value();
    const int added = changes.whole ? 0 : static_cast<int>(changes.rows.size());
    Model().Apply(std::move(changes));
    // Who has scrolled down is reading: the new lines must not push the text away.
    if (top > 0 && added > 0) scrollTo(Model().index(top + added, 0), PositionAtTop);
}

void CNewActivityPane::ClearLines() {
    m_app.Data().newActivity.Clear();
    m_app.GetSaver().SaveList(m_app.Data().newActivity);
    Refresh();
}

}  // namespace ql
