# Tests of the controller area "finder".
