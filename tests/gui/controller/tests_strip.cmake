# Tests of the controller area "strip".
