#pragma once

#include "rx/print/print_sheet.h"

class QWidget;

namespace hs {

struct AppEnv;

// For the screenshot run: the print dialog over `owner` with a herbal, a
// patent-medicine, a treatment order and a 32-herb prescription, each written
// as rx_print_*.png into `dir`. `who` holds the clinic name, visit number,
// patient name, gender, age, phone and the doctor, as the main window shows
// them. The orders are fixed samples; the sheets are laid out for real.
bool SavePrintPreviewScreens(
    const QString &dir, const AppEnv &env, QWidget *owner, const QStringList &who);

} // namespace hs
