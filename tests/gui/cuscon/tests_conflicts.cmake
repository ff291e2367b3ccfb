# Tests of the custom-controller area "conflicts".
