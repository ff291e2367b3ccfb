# Tests of the controller area "window".
