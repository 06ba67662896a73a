#pragma once

#include <QLineEdit>

// A line edit for one dotted-decimal IPv4 address, just wide enough for the
// longest one, that only keeps text its IpAddressValidator does not refuse.
// A refused keystroke (a letter of a host name) leaves the text as it was:
// the field remembers it until the text changes, so that its dialog can say
// what the field takes, unless the text is a whole address all the same (a
// blank typed after it).
class IpAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasRefusedInput() const { return m_refusedInput && !hasAcceptableInput(); }
    // What the field takes, for a line that says why its text is refused.
    static QString ipv4Needed();

signals:
    // A keystroke, a paste or a drop was refused, and the text is back to
    // what it was. (QLineEdit's inputRejected comes while the editor still
    // holds the refused text: a dialog that looked then would judge that.)
    void inputRefused();

protected:
    bool event(QEvent *event) override;

private:
    bool m_refusedInput = false;
    bool m_refusalToTell = false;
};
