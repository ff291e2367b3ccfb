# Tests of the custom-controller area "controls".
