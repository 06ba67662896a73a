/*
 * Keeps an editable copy of a DNS list and shows it as sorted rows of "name : ( addresses )", each
 * row carrying its whole entry as item data. setCustomDnsList replaces the copy and the entries in
 * use, then rebuilds the rows. Add and Edit open a DnsListEntryDialog through MessageBoxFactory
 * and change the copy only when the dialog is accepted; every path, cancelled or not, ends by
 * rebuilding the rows. A selection enables Edit and Remove only for a single entry that isLocked
 * does not rule out, and getCustomDnsList hands the copy back.
 */
#include "gui/settings/DnsListWidget.h"

#include "gui/MessageBoxFactory.h"
#include "gui/settings/DnsListEntryDialog.h"
#include "ui_DnsListWidget.h"

#include <QHostAddress>
#include <QStringList>
#include <QStyle>

namespace {
// Room for a name of about twenty characters; a longer one is elided so the
// addresses after it stay in view.
const int NAME_WIDTH_IN_CHARACTERS = 20;

// Reads the entry that updateCustomDnsListView stored under Qt::UserRole; the row's text can't
// stand in for it, since its name may be elided.
DnsListEntry entryOf(const QListWidgetItem &item)
{
    return item.data(Qt::UserRole).value<DnsListEntry>();
}

// Only the addresses the entry has: a missing second one leaves no
// dangling comma that reads as an address lost.
QString displayText(const QString &name, const QHostAddress &dns1, const QHostAddress &dns2)
{
    QStringList addresses;
    for (const QHostAddress &address : {dns1, dns2}) {
        if (!address.isNull())
            addresses << address.toString();
    }
    return QStringLiteral("%1 : ( %2 )").arg(name, addresses.join(QStringLiteral(", ")));
}

int nameWidth(const QFontMetrics &metrics)
{
    // With an average character width of 7 pixels this gives 140 pixels for the name.
    return NAME_WIDTH_IN_CHARACTERS * metrics.averageCharWidth();
}
} // namespace

DnsListWidget::DnsListWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::DnsListWidget)
{
    // The list starts with the built-in entries until setCustomDnsList replaces it.
    m_dnsList.addHardCodedEntries();
    m_ui->setupUi(this);
    // Nothing is selected yet; the selection handler turns these on when a single unlocked entry
    // is chosen.
    m_ui->customDNSListEdit->setEnabled(false);
    m_ui->customDNSListRemove->setEnabled(false);
}

DnsListWidget::~DnsListWidget() = default;

void DnsListWidget::setCustomDnsList(const DnsList &list, const QList<DnsListEntry> &inUse)
{
    m_dnsList = list;
    // Entries used by a DNS action; isLocked checks against them, so they must be set before the
    // view is rebuilt.
    this->m_inUse = inUse;
    updateCustomDnsListView();
}

DnsList DnsListWidget::getCustomDnsList() const
{
    return m_dnsList;
}

void DnsListWidget::updateCustomDnsListView()
{
    // Old rows go, since an add, edit or remove may have changed any entry.
    m_ui->customDnsList->clear();
    const QFontMetrics metrics = m_ui->customDnsList->fontMetrics();
    for (const DnsListEntry &entry : qAsConst(m_dnsList)) {
        const QString name = metrics.elidedText(entry.getName(), Qt::ElideRight, nameWidth(metrics));
        auto *item = new QListWidgetItem(displayText(name, entry.getDns1(), entry.getDns2()), m_ui->customDnsList);
        item->setData(Qt::UserRole, QVariant::fromValue(entry));
        // The elided name differs from the real one only when it was cut, so only then does the
        // row get the full name as a tooltip.
        if (name != entry.getName())
            item->setToolTip(entry.getName());
    }
    // Rows sort by their text, which begins with the name; the order of m_dnsList itself is
    // unchanged.
    m_ui->customDnsList->sortItems(Qt::AscendingOrder);
    fitListToWidestEntry();
}

void DnsListWidget::fitListToWidestEntry()
{
    // As wide as the widest entry can be, whatever the entries: the dialog
    // keeps its size when one is added, and addresses are not cut off.
    const QListWidget &list = *m_ui->customDnsList;
    const QFontMetrics metrics = list.fontMetrics();
    const QHostAddress widest(QStringLiteral("255.255.255.255"));
    // The name's fixed room plus the separators and two longest IPv4 addresses, drawn with an
    // empty name.
    const int text = nameWidth(metrics) + metrics.horizontalAdvance(displayText(QString(), widest, widest));
    // Room outside the text: both frame edges, a vertical scroll bar, focus margins and one
    // character to spare.
    const int chrome = 2 * list.frameWidth() + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                       + 4 * list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + metrics.averageCharWidth();
    m_ui->customDnsList->setMinimumWidth(text + chrome);
}

bool DnsListWidget::isLocked(const DnsListEntry &entry) const
{
    // Built-in entries and entries a DNS action depends on are locked.
    return !entry.isEditable() || m_inUse.contains(entry);
}

void DnsListWidget::on_customDnsList_itemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = m_ui->customDnsList->selectedItems();
    // Edit and Remove need exactly one selected entry that is not locked.
    const bool editable = selected.size() == 1 && !isLocked(entryOf(*selected.first()));
    m_ui->customDNSListEdit->setEnabled(editable);
    m_ui->customDNSListRemove->setEnabled(editable);
}

void DnsListWidget::on_customDNSListAdd_clicked()
{
    auto *dialog = new DnsListEntryDialog(this);
    // The dialog gets every name already in the list and a blank, editable entry.
    dialog->setListEntryToEdit(m_dnsList.getNames(), DnsListEntry(QString(), QHostAddress(), QHostAddress(), true));
    MessageBoxFactory::getInstance()->openDialog(dialog, this, [this, dialog](int result) {
        if (result == QDialog::Accepted)
            m_dnsList.append(dialog->getModifiedEntry());
        updateCustomDnsListView();
    });
}

void DnsListWidget::on_customDNSListEdit_clicked()
{
    // Edit works on the current item, not the selection.
    const QListWidgetItem *item = m_ui->customDnsList->currentItem();
    if (!item)
        return;
    const DnsListEntry current = entryOf(*item);
    QStringList usedNames = m_dnsList.getNames();
    // The entry's own name is not counted as taken, so it can be kept unchanged.
    usedNames.removeOne(current.getName());

    auto *dialog = new DnsListEntryDialog(this);
    dialog->setListEntryToEdit(usedNames, current);
    MessageBoxFactory::getInstance()->openDialog(dialog, this, [this, dialog, current](int result) {
        if (result == QDialog::Accepted) {
            // The entry is found by value when the dialog ends; if it is no longer in the list,
            // nothing is replaced.
            const int index = m_dnsList.indexOf(current);
            if (index >= 0)
                m_dnsList.replace(index, dialog->getModifiedEntry());
        }
        updateCustomDnsListView();
    });
}

void DnsListWidget::on_customDNSListRemove_clicked()
{
    const QList<QListWidgetItem *> selected = m_ui->customDnsList->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected entry is removed, and only when it is editable; removeOne drops the
    // first equal entry.
    const DnsListEntry entry = entryOf(*selected.first());
    if (entry.isEditable())
        m_dnsList.removeOne(entry);
    updateCustomDnsListView();
}
