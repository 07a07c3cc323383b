/*
 * Lets the user edit one line of text and accepts it only when the validator, if one is set,
 * answers with no message; otherwise that message shows and the dialog stays open. The validators
 * hold no dialog: each time OK is pressed they read the settings, and for a single name also the
 * table's headers.
 */
#include "dtitleeditor.h"
#include "ui_dtitleeditor.h"

#include <QFontMetrics>
#include <QHash>

#include "csettings.h"
#include "importobjects.h"
#include "mimport.h"
#include "settingsobjects.h"

namespace {

// Names are compared as literal text, without the white space at their ends.
bool sameName(const QString& vFirst, const QString& vSecond)
{
    const Qt::CaseSensitivity cs
        = cSettings.variablesCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return vFirst.trimmed().compare(vSecond.trimmed(), cs) == 0;
}

// What two names that count as the same have in common.
QString nameKey(const QString& vName)
{
    // Trimming and case must follow sameName, or the two validators would disagree about what a
    // duplicate is.
    const QString name = vName.trimmed();
    return cSettings.variablesCaseSensitive() ? name : name.toCaseFolded();
}

} // namespace

DTitleEditor::DTitleEditor(QWidget* parent) : QDialog(parent), ui(new Ui::DTitleEditor)
{
    ui->setupUi(this);
    ui->lblMessage->hide();
    // Return goes through the button, so it meets the same validation as a click.
    connect(ui->le_Title, &QLineEdit::returnPressed, ui->tb_OK, &QToolButton::click);
    connect(ui->le_Title, &QLineEdit::textChanged, this, &DTitleEditor::setMessageHidden);
}

DTitleEditor::~DTitleEditor()
{
    delete ui;
}

void DTitleEditor::setTitle(const QString& vTitle)
{
    const QFontMetrics metrics(ui->le_Title->font());
    ui->le_Title->setMinimumWidth(metrics.horizontalAdvance(vTitle + QStringLiteral("__")));
    ui->le_Title->setText(vTitle);
}

QString DTitleEditor::title() const
{
    return ui->le_Title->text();
}

void DTitleEditor::on_tb_OK_clicked()
{
    const QString text = ui->le_Title->text();
    if (validator) {
        const QString message = validator(text);
        if (!message.isEmpty()) {
            ui->lblMessage->setText(message);
            ui->lblMessage->show();
            return;
        }
    }
    // The text goes out as typed, since the validators trim only their own copy.
    emit ok(text);
    accept();
}

void DTitleEditor::on_tb_Cancel_clicked()
{
    ui->lblMessage->hide();
    reject();
}

void DTitleEditor::setMessageHidden()
{
    ui->lblMessage->hide();
}

DTitleEditor::Validator DTitleEditor::singleNameValidator(int vColumn)
{
    return [vColumn](const QString& vText) {
        const QString name = vText.trimmed();
        if (name.isEmpty())
            return tr("Empty Name");
        // The new name takes the column's place in a copy of the headers, so it matches itself
        // once and a second match means a duplicate: with a, b, c and column 1, typing c gives a,
        // c, c and a count of 2, while b gives 1.
        QStringList names = mImport.headers();
        if (vColumn < names.size())
            names[vColumn] = name;
        else
            names.append(name);
        int count = 0;
        for (const QString& other : qAsConst(names))
            if (sameName(other, name))
                ++count;
        return count < 2 ? QString() : tr("Duplicate Name");
    };
}

DTitleEditor::Validator DTitleEditor::namesTextValidator()
{
    return [](const QString& vText) {
        const QString text = vText.trimmed();
        if (text.isEmpty())
            return tr("Empty Name");
        const QStringList parts
            = text.split(cSettings.variablesSeparator(), Qt::KeepEmptyParts, Qt::CaseSensitive);
        // Grouped by key rather than compared pairwise: a file may have thousands of columns.
        QHash<QString, QStringList> groups;
        // Kept in the order of the text, as a hash has none, so the first repeated name is the one
        // reported. Ignoring case, the names A, b, a give the keys a, b, a, and the message lists
        // A,a.
        QStringList keys;
        keys.reserve(parts.size());
        for (const QString& part : parts) {
            keys.append(nameKey(part));
            groups[keys.last()].append(part);
        }
        for (const QString& key : qAsConst(keys)) {
            const QStringList matches = groups.value(key);
            if (matches.size() >= 2)
                return tr("Duplicate Name : %1").arg(matches.join(QLatin1Char(',')));
        }
        return QString();
    };
}
