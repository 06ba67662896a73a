#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class LogDialog;
}

// Shows the current log file, read when the dialog opens and on "Refresh",
// at its newest line: the log holds every run, the one of interest last.
class LogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogDialog(QWidget *parent = nullptr);
    ~LogDialog() override;

    void refreshLog();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_refreshLogButton_clicked();
    void on_copyToClipboardButton_clicked();
    void on_closeButton_clicked();

private:
    void showNewest();

    QScopedPointer<Ui::LogDialog> m_ui;
};
