// The image-file device's entry table.

#include "giinit.h"
#include "gidriver.h"

// The device's slots in the order of the GEntryPoints fields. Slots where this device has nothing
// to do point at shared gstub_ functions, and one stub can serve several slots of the same kind:
// gstub_Device serves both clearing and flushing the device, and gstub_Mask serves both fill and
// line modes.
const GEntryPoints image_entry_points = {
    .ClearArea = gidraw_GIClearArea,
    .ClearCanvas = gstub_Canvas,
    .ClearDevice = gstub_Device,
    .CloseCanvas = gicanv_GICloseCanvas,
    .CloseDevice = gidev_GICloseDevice,
    .DrawArc = gidraw_GIDrawArc,
    .DrawGrid = gstub_Grid,  // nothing is drawn
    .DrawLine = gidraw_GIDrawLine,
    .DrawLines = gidraw_GIDrawLines,
    .DrawPolyLine = gidraw_GIDrawPolyLine,
    .DrawFilledPolygon = gidraw_GIDrawFilledPolygon,
    .DrawRectangle = gidraw_GIDrawRectangle,
    .DrawTextLines = gidraw_GIDrawTextLines,
    .FlushDevice = gstub_Device,  // the file is written when the device closes
    .GetDeviceModes = gidev_GIGetDeviceModes,
    .GetRelativeTextLimits = gitext_GIGetRelativeTextLimits,
    .Initialise = gstub_None,
    .InvertYDim = gstub_YDown,
    .OpenCanvas = gicanv_GIOpenCanvas,
    .OpenDevice = gidev_GIOpenDevice,
    .PutText = gitext_GIPutText,
    .SamplePointer = gstub_SamplePointer,
    .SetCanvasModes = gicanv_GISetCanvasModes,
    .SetDefaultDeviceModes = gidev_GISetDefaultDeviceModes,
    .SetDeviceModes = gidev_GISetDeviceModes,
    .SetFillModes = gstub_Mask,  // modes are read at draw time
    .SetLineModes = gstub_Mask,
    .SetTextModes = gitext_GISetTextModes,
    .Terminate = gstub_None,
    .CommentOutput = gidraw_GICommentOutput,
    .FlushCanvas = gstub_Canvas,
    .DrawImage = GIDrawImage,
    .GetCanvasColour = gicanv_GIGetCanvasColour,
    .SetPolylineClip = gstub_Clip,
    .CreateTransforms = gicanv_GICreateTransforms,
};

// Registers the table under GDRV_IMAGE. The table is a constant with static storage, so the
// pointer handed over stays valid for the rest of the run.
void giinit_GInstallDriver() { gep_GSetDriver(GDRV_IMAGE, &image_entry_points); }
