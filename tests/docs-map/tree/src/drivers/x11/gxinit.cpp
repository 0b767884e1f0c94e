// The X driver's start (a file the devices table names).
