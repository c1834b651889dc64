// The information side's components arrive here.
