#pragma once

#include <QLabel>

// A one-line label that takes the room its layout gives it: a text wider than
// that ends in an ellipsis after the last word that fits whole, never cut in
// the middle of a word or of a letter. Its tool tip is where the whole text goes.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    // The text as shown in that width: whole when it fits, else its words
    // that fit followed by an ellipsis (the first word elided when even it
    // does not fit).
    static QString shownText(const QString &text, const QFontMetrics &metrics, int width);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
