#pragma once

#include <QLineEdit>

// A line edit for one dotted-decimal IPv4 address, just wide enough for the
// longest one, that only keeps text its IpAddressValidator does not refuse.
// A refused keystroke (a letter of a host name) leaves the text as it was:
// the field remembers it until the text changes, so that its dialog can say
// what the field takes.
class IpAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasRefusedInput() const { return m_refusedInput; }
    // What the field takes, for a line that says why its text is refused.
    static QString ipv4Needed();

private:
    bool m_refusedInput = false;
};
