// The X driver's drawing (a file the devices table names).
