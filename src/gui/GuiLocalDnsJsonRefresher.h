#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

// A refresh of the local DNS cache that the user started, shown in a
// progress dialog opened over the given widget.
class GuiLocalDnsJsonRefresher : public QObject
{
    Q_OBJECT

public:
    explicit GuiLocalDnsJsonRefresher(QWidget *parentWidget, QObject *parent = nullptr);

    // Opens the dialog and starts the look-ups; returns at once.
    void resolveHostNames(const QStringList &hostNames);

signals:
    // Every name was looked up.
    void refreshFinished();
    // The dialog has gone: every name looked up, or the user closed it and
    // the rest is not looked up.
    void ended();

private:
    QPointer<QWidget> m_parentWidget;
};
