/*
 * Shows the settings in a form and writes them back on Apply. The constructor loads the stored
 * values into the widgets; Apply first lets numbersReadable() refuse the whole form, then passes
 * the values to cSettings and MClusterStore and finally emits do_apply. Reset is different: it
 * acts on cSettings at once. The font examples and the connection test work from what the widgets
 * hold, applied or not. The keyword list is read once, when the screen is built, and the import
 * command boxes offer that copy.
 */
#include "vsettings.h"
#include "ui_vsettings.h"

#include "clustercheck.h"
#include "csettings.h"
#include "mclusterstore.h"
#include "settingsobjects.h"
#include "tooldownload.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QScrollBar>

namespace {

// Page indexes in stackedSettings. They must agree with the numbers in the pages map, since
// showField() looks a category up by its page number.
const int toolPage = 0;
const int importPage = 5;
const int clusterPage = 6;

// The validator belongs to the field and goes with it. It blocks impossible characters but lets an
// unfinished entry stand, such as a lone "-", so numbersReadable() still has to ask
// hasAcceptableInput().
void acceptOnly(QLineEdit* vField, const QString& vPattern)
{
    vField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(vPattern, QRegularExpression::CaseInsensitiveOption), vField));
}

} // namespace

// The pages map is keyed by the text of the tree's items, so renaming a category in the form means
// renaming it here too; a text not found in the map changes no page.
VSettings::VSettings(QWidget* parent)
    : QWidget(parent), pages {{"Quarn", 0}, {"Application Font", 1}, {"Editor Font", 2},
                           {"Output Font", 3}, {"Syntax Highlighting", 4}, {"Import Data", 5},
                           {"Cluster", 6}},
      ui(new Ui::USetting)
{
    ui->setupUi(this);
    // Closed, the screen goes with its edits; the MDI area's sub-window goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->tw_Category->expandAll();
    // A wider screen widens the pages, not the list of categories; a wide page must not squeeze
    // the categories' names.
    ui->splitter->setStretchFactor(1, 1);
    // QTreeView makes sizeHintForColumn() protected while the base class has it public, hence the
    // base pointer. The tree is expanded beforehand because the hint covers only rows that are
    // laid out.
    QAbstractItemView* categories = ui->tw_Category;
    // Room for the widest name, the frame on both sides and a vertical scroll bar, so the names
    // still fit when the bar appears.
    ui->tw_Category->setMinimumWidth(categories->sizeHintForColumn(0)
        + 2 * ui->tw_Category->frameWidth()
        + ui->tw_Category->verticalScrollBar()->sizeHint().width());
    ui->lblQuarnURL->setText(tr("Download Quarn : %1").arg(ToolDownload::link()));
    setUpNumberFields();

    connect(ui->cmbSyntaxEditorFontName, &QComboBox::currentTextChanged, this,
        &VSettings::setSyntaxEditorExampleFont);
    connect(ui->spbSyntaxEditorFontSize, qOverload<int>(&QSpinBox::valueChanged), this,
        &VSettings::setSyntaxEditorExampleFont);
    connect(ui->cmbSyntaxEditorOutLogFontName, &QComboBox::currentTextChanged, this,
        &VSettings::setSyntaxEditorExampleOutLogFont);
    connect(ui->spbSyntaxEditorOutLogFontSize, qOverload<int>(&QSpinBox::valueChanged), this,
        &VSettings::setSyntaxEditorExampleOutLogFont);

    // Must come before fillPages(), which fills the keyword list and the three command boxes from
    // this copy. The font signals are already connected, so filling the fields runs the example
    // slots too.
    keywords = cSettings.syntaxKeywords();
    fillPages();
}

VSettings::~VSettings()
{
    delete ui;
}

// Each field takes only what can be stored as it stands, so what is stored is what was shown.
void VSettings::setUpNumberFields()
{
    // The code is stored as a whole number; Apply refuses one beyond the stored type's range.
    // ASCII digits only: a backslash-d would take other scripts' digits too.
    acceptOnly(ui->leImportMissingValue, QStringLiteral("-?[0-9]{1,10}"));
    // The forms sbatch takes for a time limit and for memory; empty leaves them to the cluster.
    acceptOnly(ui->leClusterTimeLimit,
        QStringLiteral("([0-9]+(:[0-9]+){0,2}|[0-9]+-[0-9]+(:[0-9]+){0,2}|unlimited|infinite)?"));
    // Digits with at most one unit letter, or nothing at all: "4G" passes because case is ignored,
    // "4GB" does not.
    acceptOnly(ui->leClusterMemory, QStringLiteral("([0-9]+[kmgt]?)?"));
}

// Meant to run once per screen. It puts an empty entry at the front of keywords, so a second run
// would show that entry in the keyword list and add another one to the command boxes.
void VSettings::fillPages()
{
    ui->le_ToolName->setText(cSettings.commandLineToolName());
    ui->lw_ToolParams->setList(cSettings.commandLineToolParams());
    ui->leCommandsFileKeyword->setText(cSettings.commandsFileKeyword());

    // Taken from the running application rather than from cSettings, so the page shows the font in
    // use.
    showFont(QApplication::font(), ui->cmbApplicationFontName, ui->spbApplicationFontSize);

    // Has to stay above the prepend further down: the list gets the keywords without the empty
    // choice, which Apply would otherwise hand back as a keyword.
    ui->lwSyntaxKeywords->setList(keywords);
    ui->leSyntaxComment->setText(cSettings.syntaxComment());
    ui->chkSyntaxCasesensetive->setChecked(cSettings.syntaxCaseSensitive());
    ui->chk_CheckCommands->setChecked(cSettings.checkCommands());

    const QFont editorFont = cSettings.syntaxEditorFont();
    showFont(editorFont, ui->cmbSyntaxEditorFontName, ui->spbSyntaxEditorFontSize);
    // showFont() may already have set the example through the change signals, but from name and
    // size alone; this puts in the stored font itself.
    ui->teSyntaxEditorFontExample->setFont(editorFont);
    ui->teSyntaxEditorFontExample->setPlainText(defaultCommandSetText());

    const QFont outLogFont = cSettings.syntaxEditorOutLogFont();
    showFont(outLogFont, ui->cmbSyntaxEditorOutLogFontName, ui->spbSyntaxEditorOutLogFontSize);
    ui->teSyntaxEditorOutLogFontExample->setFont(outLogFont);
    ui->teSyntaxEditorOutLogFontExample->setPlainText(outputExampleText());

    // The empty first choice is what a stored command that is no keyword shows as.
    keywords.prepend(QString());
    fillCommandChoices(ui->cbImportDataCommand, cSettings.dataCommand());
    fillCommandChoices(ui->cbImportHeaderCommand, cSettings.variablesCommand());
    ui->leHeadersSeparator->setText(cSettings.variablesSeparator());
    ui->chkDataHeaderCasesensetive->setChecked(cSettings.variablesCaseSensitive());
    fillCommandChoices(ui->cbImportMissingCommand, cSettings.missingCommand());
    ui->leImportMissingValue->setText(QString::number(cSettings.missingValue(), 10));
    ui->chkImportMissingAsDefault->setChecked(cSettings.missingAsDefault());
    ui->chkImportEditableData->setChecked(cSettings.importEditable());
    ui->wl_MissingTokens->setList(cSettings.importMissingTokens());

    const ClusterSettings cluster = MClusterStore().cluster();
    ui->leClusterLoginHost->setText(cluster.loginHost);
    ui->leClusterWorkFolder->setText(cluster.workFolder);
    ui->leClusterToolPath->setText(cluster.toolPath);
    ui->leClusterPartition->setText(cluster.partition);
    ui->leClusterTimeLimit->setText(cluster.timeLimit);
    ui->spbClusterCpusPerTask->setValue(cluster.cpusPerTask);
    ui->leClusterMemory->setText(cluster.memory);
    ui->leClusterExtraOptions->setText(cluster.extraOptions);
    ui->chkClusterSharedFolder->setChecked(cluster.sharedFolder);
    ui->spbClusterConnectTimeout->setValue(cluster.connectTimeout);

    updateToolIndicators();
}

void VSettings::showFont(const QFont& vFont, QFontComboBox* vName, QSpinBox* vSize)
{
    // Size first: a family shown beside no size would preview an invalid font. A font set in
    // pixels has no point size of its own; the size it comes out at is what the user sees.
    vSize->setValue(vFont.pointSize() > 0 ? vFont.pointSize() : QFontInfo(vFont).pointSize());
    vName->setCurrentFont(vFont);
}

// Offers the keywords as they were when the screen was built; edits in the keyword list do not
// reach the boxes. The match is exact and case-sensitive, so "data" does not find "DATA", and an
// unknown command selects index 0, the empty choice.
void VSettings::fillCommandChoices(QComboBox* vBox, const QString& vCommand)
{
    vBox->clear();
    vBox->addItems(keywords);
    const int index = vBox->findText(vCommand, Qt::MatchExactly | Qt::MatchCaseSensitive);
    vBox->setCurrentIndex(index < 0 ? 0 : index);
}

// Leaves both widgets as they are while another page is shown. On the tool page, the download link
// appears only when the tool is not found, and the Reset button only when the tool is not the
// default one.
void VSettings::updateToolIndicators()
{
    if (ui->stackedSettings->currentIndex() != toolPage)
        return;
    ui->lblQuarnURL->setVisible(!cSettings.commandLineToolExists());
    ui->tb_Reset->setVisible(!cSettings.isDefaultCommandLineTool());
}

// Returns an empty string when the file cannot be opened, and otherwise the text up to the first
// NUL byte. Cutting the bytes before decoding cannot split a character, because UTF-8 uses a zero
// byte for NUL alone.
QString VSettings::resourceText(const QString& vPath)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

QString VSettings::defaultCommandSetText()
{
    return resourceText(QStringLiteral(":/strings/sDefaultCommandSet"));
}

QString VSettings::outputExampleText()
{
    return resourceText(QStringLiteral(":/strings/sOutputExample"));
}

// Passes name and size as texts, the list form fontFromList() takes. vOk tells the caller whether
// the result can be used.
QFont VSettings::exampleFont(const QFontComboBox* vName, const QSpinBox* vSize, bool* vOk)
{
    return CSettings::fontFromList({vName->currentText(), vSize->text()}, vOk);
}

// Runs on a change of either field. While the two give no usable font, as with a half-typed name,
// the example keeps the last good one.
void VSettings::setSyntaxEditorExampleFont()
{
    bool ok = false;
    const QFont font = exampleFont(ui->cmbSyntaxEditorFontName, ui->spbSyntaxEditorFontSize, &ok);
    if (ok)
        ui->teSyntaxEditorFontExample->setFont(font);
}

void VSettings::setSyntaxEditorExampleOutLogFont()
{
    bool ok = false;
    const QFont font
        = exampleFont(ui->cmbSyntaxEditorOutLogFontName, ui->spbSyntaxEditorOutLogFontSize, &ok);
    if (ok)
        ui->teSyntaxEditorOutLogFontExample->setFont(font);
}

// Connected by setupUi() through its name, on_<object>_<signal>, so renaming the widget or this
// slot breaks the link. current is null when the tree has no current item.
void VSettings::on_tw_Category_currentItemChanged(
    QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    Q_UNUSED(previous)
    if (!current)
        return;
    // "System" and "Syntax Editor" only group their children; they keep the page shown.
    const auto page = pages.constFind(current->text(0));
    if (page != pages.constEnd())
        ui->stackedSettings->setCurrentIndex(page.value());
}

// Only fills the field; the path is stored on Apply. A cancelled dialog returns an empty path and
// leaves the field alone.
void VSettings::on_tb_Open_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Select File"), QStringLiteral("/home"), tr("Application (*)"));
    if (!path.isEmpty())
        ui->le_ToolName->setText(path);
}

// Takes effect without Apply. The name is read back afterwards so that the field shows what
// cSettings now holds.
void VSettings::on_tb_Reset_clicked()
{
    cSettings.checkCommandLineTool(true);
    ui->le_ToolName->setText(cSettings.commandLineToolName());
}

// A field whose text cannot be stored as shown stops the whole Apply, so nothing is half
// applied; the user is taken to it.
bool VSettings::numbersReadable()
{
    // A spin box still holding a half-typed entry goes back to its value, which is then shown.
    for (QSpinBox* size :
        {ui->spbApplicationFontSize, ui->spbSyntaxEditorFontSize, ui->spbSyntaxEditorOutLogFontSize,
            ui->spbClusterCpusPerTask, ui->spbClusterConnectTimeout})
        size->interpretText();

    // Both tests are needed for this field: "9999999999" fits the ten-digit pattern but overflows
    // an int, while toInt() alone would take "+5", which the pattern refuses.
    bool missingOk = false;
    ui->leImportMissingValue->text().toInt(&missingOk, 10);
    const struct
    {
        QLineEdit* field;
        bool readable;
        int page;
        QString message;
    } fields[] = {
        {ui->leImportMissingValue, missingOk && ui->leImportMissingValue->hasAcceptableInput(),
            importPage,
            tr("Please enter the MISSING value as a whole number from -2147483648 to "
               "2147483647, such as -99.")},
        {ui->leClusterTimeLimit, ui->leClusterTimeLimit->hasAcceptableInput(), clusterPage,
            tr("Please enter the time limit as minutes, hours:minutes:seconds or "
               "days-hours:minutes:seconds (such as 90, 2:00:00 or 1-00:00:00), or leave it "
               "empty.")},
        {ui->leClusterMemory, ui->leClusterMemory->hasAcceptableInput(), clusterPage,
            tr("Please enter the memory as a whole number, with the unit K, M, G or T if it is "
               "not megabytes (such as 4G), or leave it empty.")},
    };
    // The first unreadable row in table order is reported and ends the check, so the user sees one
    // message at a time.
    for (const auto& field : fields) {
        if (field.readable)
            continue;
        showField(field.field, field.page);
        QMessageBox::warning(this, tr("Settings"),
            field.message + QStringLiteral("\n") + tr("Nothing was applied."), QMessageBox::Ok);
        return false;
    }
    return true;
}

void VSettings::showField(QWidget* vField, int vPage)
{
    // Through the tree, so the category shown and the page agree.
    for (auto page = pages.constBegin(); page != pages.constEnd(); ++page) {
        if (page.value() != vPage)
            continue;
        // Recursive, because some categories sit below a grouping item. Making the item current
        // switches the page through on_tw_Category_currentItemChanged().
        const QList<QTreeWidgetItem*> items
            = ui->tw_Category->findItems(page.key(), Qt::MatchExactly | Qt::MatchRecursive);
        if (!items.isEmpty())
            ui->tw_Category->setCurrentItem(items.first());
    }
    // Still needed after the tree: an item that is already current sends no signal, yet the page
    // may differ. With "Cluster" current and page 0 brought up by on_notifyQuarnCheckFailed(),
    // only this line leads back to page 6.
    ui->stackedSettings->setCurrentIndex(vPage);
    vField->setFocus(Qt::OtherFocusReason);
}

// The check comes before the first setter because the setters run one after another and nothing
// here would undo the earlier ones.
void VSettings::on_pb_Apply_clicked()
{
    if (!numbersReadable())
        return;
    cSettings.setCommandLineToolName(ui->le_ToolName->text());
    cSettings.setCommandLineToolParams(ui->lw_ToolParams->list());
    cSettings.setCommandsFileKeyword(ui->leCommandsFileKeyword->text());
    cSettings.setApplicationFont(
        ui->cmbApplicationFontName->currentText(), ui->spbApplicationFontSize->value());
    cSettings.setSyntaxEditorFont(
        ui->cmbSyntaxEditorFontName->currentText(), ui->spbSyntaxEditorFontSize->value());
    cSettings.setSyntaxEditorOutLogFont(ui->cmbSyntaxEditorOutLogFontName->currentText(),
        ui->spbSyntaxEditorOutLogFontSize->value());
    cSettings.setSyntaxKeywords(ui->lwSyntaxKeywords->list());
    cSettings.setSyntaxComment(ui->leSyntaxComment->text());
    cSettings.setSyntaxCaseSensitive(ui->chkSyntaxCasesensetive->isChecked());
    cSettings.setCheckCommands(ui->chk_CheckCommands->isChecked());
    // The empty choice in a command box is passed on as an empty string.
    cSettings.setDataCommand(ui->cbImportDataCommand->currentText());
    cSettings.setVariablesCommand(ui->cbImportHeaderCommand->currentText());
    cSettings.setVariablesSeparator(ui->leHeadersSeparator->text());
    cSettings.setVariablesCaseSensitive(ui->chkDataHeaderCasesensetive->isChecked());
    cSettings.setMissingCommand(ui->cbImportMissingCommand->currentText());
    // No result flag is needed: numbersReadable() has already accepted this text with the same
    // base.
    cSettings.setMissingValue(ui->leImportMissingValue->text().toInt(nullptr, 10));
    cSettings.setMissingAsDefault(ui->chkImportMissingAsDefault->isChecked());
    cSettings.setImportEditable(ui->chkImportEditableData->isChecked());
    cSettings.setImportMissingTokens(ui->wl_MissingTokens->list());
    // Built from scratch and handed over whole. A new member of ClusterSettings must be filled
    // here and shown in fillPages(), or Apply would pass on its default instead of the user's
    // value.
    ClusterSettings cluster;
    cluster.loginHost = ui->leClusterLoginHost->text().trimmed();
    cluster.workFolder = ui->leClusterWorkFolder->text().trimmed();
    cluster.toolPath = ui->leClusterToolPath->text().trimmed();
    cluster.partition = ui->leClusterPartition->text().trimmed();
    cluster.timeLimit = ui->leClusterTimeLimit->text().trimmed();
    cluster.cpusPerTask = ui->spbClusterCpusPerTask->value();
    cluster.memory = ui->leClusterMemory->text().trimmed();
    cluster.extraOptions = ui->leClusterExtraOptions->text().trimmed();
    cluster.sharedFolder = ui->chkClusterSharedFolder->isChecked();
    cluster.connectTimeout = ui->spbClusterConnectTimeout->value();
    MClusterStore().setCluster(cluster);
    updateToolIndicators();
    // Sent last, so whoever reacts to it finds the new values in both stores.
    emit cSettings.do_apply();
}

void VSettings::on_pb_Close_clicked()
{
    // In the MDI area its sub-window closes, and being deleted on close takes the screen along.
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget()))
        subWindow->close();
    else
        close();
}

// Sets the page directly; the current item of the tree stays where it was.
void VSettings::on_notifyQuarnCheckFailed()
{
    show();
    ui->stackedSettings->setCurrentIndex(toolPage);
}

// What the form holds now, applied or not, so a change can be tried before it is kept.
void VSettings::on_btnClusterTestConnection_clicked()
{
    // Made on the first test and reused. The connections are made only here, so a second test does
    // not add its result lines twice.
    if (!clusterCheck) {
        clusterCheck = new ClusterCheck(this);
        connect(
            clusterCheck, &ClusterCheck::did_line, this, [this](bool vWorks, const QString& vText) {
                const QString line = (vWorks ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + vText;
                // Results add up in the label, one per line: after a success and a failure it
                // reads "✓ first", then "✗ second" below it.
                const QString shown = ui->lblClusterTestResult->text();
                ui->lblClusterTestResult->setText(
                    shown.isEmpty() ? line : shown + QLatin1Char('\n') + line);
            });
        connect(clusterCheck, &ClusterCheck::did_finish, this,
            [this] { ui->btnClusterTestConnection->setEnabled(true); });
    }
    // Only the login host, work folder and timeout are taken from the form; the other members keep
    // their defaults in this trial.
    ClusterSettings cluster;
    cluster.loginHost = ui->leClusterLoginHost->text().trimmed();
    cluster.workFolder = ui->leClusterWorkFolder->text().trimmed();
    cluster.connectTimeout = ui->spbClusterConnectTimeout->value();
    // Label and button are set before start(), so a result or finish signal sent from inside it is
    // neither wiped nor followed by a button that stays disabled.
    ui->lblClusterTestResult->clear();
    ui->btnClusterTestConnection->setEnabled(false);
    clusterCheck->start(cluster);
}
