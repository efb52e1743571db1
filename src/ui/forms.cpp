#include "ui/forms.h"

namespace orvane::ui {

TForms::TForms(TWorld& world, TStatus& status, TViewer& viewer)
    : fOV2(world, status, viewer, Selection), fOV2C(world.Tables, world.Rng, Selection, &fOV2), fAA(&fOV2) {
  fOV2.AttachForms(fOV2C, fAA);
}

}  // namespace orvane::ui
