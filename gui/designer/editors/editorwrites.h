#pragma once

#include <QString>

#include <functional>

class QWidget;

// Runs a write of an editor to the working preset. The preset's tree and its
// rules refuse a value by throwing; the preset then keeps its previous value.
// Such a refusal is logged and shown to the user in a critical box (the title
// names the action, the text gives the reason) instead of leaving the editor.
// Returns whether the write went through.
bool runEditorWrite(QWidget *parent, const QString &actionTitle, const std::function<void()> &write);
