#pragma once

#include <QApplication>
#include <QComboBox>
#include <QMap>
#include <QPoint>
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

// A wheel turn of one notch downwards over the widget's centre; returns whether
// the widget took it.
inline bool turnWheelOver(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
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
