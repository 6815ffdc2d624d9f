/*
 * Keeps two texts for each port in a drop-down list: the label the user sees and, as item data,
 * the bare name that Chosen_Port reads back.
 */
#include "UPort_List.h"

#include <QAbstractItemView>
#include <QComboBox>

void Fill_Port_List(QComboBox* box, const std::vector<std::string>& ports,
                    const std::vector<kolvex::TPort_Details>& details, const QString& keep) {
    box->clear();
    // An index of -1 leaves an empty list without a selection.
    int chosen = ports.empty() ? -1 : 0;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string label =
            i < details.size() ? kolvex::Port_Label(ports[i], details[i]) : ports[i];
        const QString name = QString::fromStdString(ports[i]);
        box->addItem(QString::fromStdString(label), name);
        box->setItemData(box->count() - 1, QString::fromStdString(label), Qt::ToolTipRole);
        if (!keep.isEmpty() && name == keep)
            chosen = int(i);
    }
    box->setCurrentIndex(chosen);
    // The labels are longer than the lists are wide: the drop-down shows them whole.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
}

QString Chosen_Port(const QComboBox* box) {
    const int index = box->currentIndex();
    // In an editable box the index can stay on an item while other text is typed, so the item's
    // name counts only while its label is still what the box shows.
    if (index >= 0 && box->currentText() == box->itemText(index)) {
        const QVariant name = box->itemData(index);
        return name.isValid() ? name.toString() : box->itemText(index);
    }
    return box->currentText();
}
