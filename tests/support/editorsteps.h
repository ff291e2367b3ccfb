#pragma once

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "support/presetinspection.h"

// Steps of tests that drive preset editors as a user would, and a watch over
// the preset that tells which items each step changed.

// A wheel turn of one notch over the widget's centre, down (-120, the
// default) or up (+120); returns whether the widget took it.
inline bool turnWheelOver(QWidget *widget, int delta = -120)
{
    const QPoint centre = widget->rect().center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Every spin box and combo box below root whose value a passing wheel
// changes: with no widget focused, one notch down and, where that changed
// nothing, one notch up over each box. Described by object name and the
// values before and after; empty when no box moved.
inline QStringList boxesTurnedWithoutFocus(QWidget *root)
{
    const auto shown = [](QWidget *w) {
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            return spin->text();
        auto *combo = qobject_cast<QComboBox *>(w);
        return QStringLiteral("%1 (%2)").arg(combo->currentText()).arg(combo->currentIndex());
    };
    // A turned box may rebuild the page around it: boxes gone meanwhile are skipped.
    QList<QPointer<QWidget>> boxes;
    for (QWidget *w : root->findChildren<QWidget *>())
        boxes.append(w);
    QStringList turned;
    for (const QPointer<QWidget> &w : qAsConst(boxes)) {
        if (!w || (!qobject_cast<QAbstractSpinBox *>(w) && !qobject_cast<QComboBox *>(w)))
            continue;
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        const QString before = shown(w);
        for (int delta : {-120, 120}) {
            turnWheelOver(w, delta);
            if (!w)
                break;
            const QString after = shown(w);
            if (after != before) {
                turned << QStringLiteral("%1 \"%2\" -> \"%3\"").arg(w->objectName(), before, after);
                break;
            }
        }
    }
    return turned;
}

// Selects a combo box entry by keyboard: focus, Home, then Down until the row
// is reached (the keys skip disabled entries, as they do for a user).
inline void chooseComboRow(QComboBox *box, int row)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentIndex() < row; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// Picks a combo box entry as a user does with the mouse: opens the box's list
// and clicks the row (no entry in between is selected on the way).
inline void pickComboRow(QComboBox *box, int row)
{
    box->showPopup();
    QAbstractItemView *list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, 5000))
        return;
    const QModelIndex index = list->model()->index(row, box->modelColumn(), list->rootIndex());
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// Types a value into a spin box or line edit and confirms it with Enter.
inline void typeAndEnter(QWidget *editor, const QString &text)
{
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Enter);
}

// The items a step changed: take() answers the address texts whose values
// changed since the last take() (or since construction), sorted.
class PresetChangeWatch
{
public:
    explicit PresetChangeWatch(const Pxa::DPreset &preset) : m_preset(preset), m_last(presetSnapshot(preset)) {}

    QStringList take()
    {
        const QMap<QString, QVariant> now = presetSnapshot(m_preset);
        const QStringList changed = snapshotDifferences(m_last, now);
        m_last = now;
        return changed;
    }

private:
    const Pxa::DPreset &m_preset;
    QMap<QString, QVariant> m_last;
};

// Gives the preset's device exactly n children with the tag, straight in the
// tree (the preset rules that add outputs with their inputs are not asked).
inline void setDeviceChildCount(Pxa::DPreset &preset, const QString &tag, int n)
{
    preset.deviceItem()->setChildCount(tag, n);
}
