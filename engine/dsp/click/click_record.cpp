/*
 * Declares the metronome's device record, pairing its catalog entry with the ClickDevice factory.
 */
#include "engine/device/device_record.h"
#include "engine/dsp/click/click.h"
#include "engine/dsp/click/rows.h"

HM_DEVICE_RECORD(click) = {
    .info = &hm::click_info,
    .make = hm::make_device<hm::ClickDevice>,
    .catalog_position = 22,
    .editor = {.kind = hm::PanelKind::vocoder},
};
