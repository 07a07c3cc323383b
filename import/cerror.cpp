/*
 * Shows a modal warning box with OK and no parent window.
 */
#include "cerror.h"

#include <QMessageBox>

void CError::warning(const QString& vMessage)
{
    QMessageBox::warning(nullptr, tr("Warning"), vMessage, QMessageBox::Ok);
}
