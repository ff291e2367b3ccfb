# Tests of the controller area "wizard".
